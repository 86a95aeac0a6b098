// The buffer of a text sink.
#include "common/out_stream.h"

#include <algorithm>
#include <charconv>

namespace zerb {

OutStream::OutStream(std::unique_ptr<StreamTarget> target, size_t capacity)
    : buf_(new char[capacity]), cap_(capacity), target_(std::move(target)) {}

// Leaves `target_` null, which the other methods take as the sign to grow the buffer and keep all
// text in it.
OutStream::OutStream(InMemory, size_t capacity) : buf_(new char[capacity]), cap_(capacity) {}

OutStream::~OutStream() {
  try {
    flush();
  } catch (...) {
    // A block whose wait failed is dropped, as documented.
  }
}

// In memory this makes room by growing, by at least one byte even from capacity 0. With a target,
// `len_` is cleared before take(), so a throw there cannot make a later flush pass the same block
// twice.
void OutStream::hand_over() {
  if (target_ == nullptr) {
    grow(cap_ + 1);
    return;
  }
  if (len_ == 0) return;
  const size_t n = len_;
  passed_ += n;
  len_ = 0;
  target_->take(buf_, cap_, n);
  // A block another core wrote out left its cache lines shared with that core.
  if (target_->swaps_blocks()) sweep(cap_);
}

void OutStream::flush() {
  if (target_ == nullptr) return;
  hand_over();
  target_->settle();
}

void OutStream::write_in_turn() {
  flush();
  if (target_ != nullptr) target_->write_in_turn();
}

// The flush comes first so that bytes still buffered here have reached the target before it
// changes any. Returns false in memory.
bool OutStream::overwrite(uint64_t offset, std::string_view bytes) {
  flush();
  return target_ != nullptr && target_->overwrite(offset, bytes);
}

void OutStream::write_file(int fd, uint64_t size) {
  flush();
  passed_ += size;
  if (target_ != nullptr) target_->take_file(fd, size);
}

// In memory the text is copied and the caller's block stays as it was. Otherwise the buffered text
// goes ahead of it to keep the order.
void OutStream::write_block(std::unique_ptr<char[]>& block, size_t& cap, size_t len) {
  if (target_ == nullptr) return write(std::string_view(block.get(), len));
  if (len == 0) return;
  hand_over();
  passed_ += len;
  target_->take(block, cap, len);
}

void OutStream::write_through(std::string_view block) {
  flush();
  passed_ += block.size();
  if (target_ != nullptr) target_->take_through(block);
}

// With 8 bytes of capacity and 6 used, 20 bytes go in as 2, 8, 8 and 2, with a hand-over before
// each piece but the first.
void OutStream::write_slow(std::string_view s) {
  while (!s.empty()) {
    if (len_ == cap_) hand_over();
    size_t n = std::min(cap_ - len_, s.size());
    std::memcpy(buf_.get() + len_, s.data(), n);
    len_ += n;
    s.remove_prefix(n);
  }
}

// At least doubling keeps the total copying in proportion to the text when it grows bit by bit.
void OutStream::grow(size_t n) {
  const size_t cap = std::max(n, 2 * cap_);
  std::unique_ptr<char[]> bigger(new char[cap]);
  std::memcpy(bigger.get(), buf_.get(), len_);
  buf_ = std::move(bigger);
  cap_ = cap;
}

void OutStream::make_room(size_t n) {
  if (target_ == nullptr) {
    grow(len_ + n);
    return;
  }
  hand_over();
  // The buffer is empty after the hand-over, so it can be replaced without copying.
  if (n > cap_) {
    buf_.reset(new char[n]);
    cap_ = n;
  }
}

void OutStream::blanks_slow(size_t n) {
  static constexpr std::string_view kBlanks =
      "                                                                ";
  while (n > 0) {
    size_t k = std::min(n, kBlanks.size());
    write(kBlanks.substr(0, k));
    n -= k;
  }
}

void OutStream::integer(int64_t v) {
  // Formatted in place where it fits: the checking pass writes one with every dot
  // line's label.
  constexpr size_t kDigitsMax = 20;  // "-9223372036854775808"
  // Room for the longest value is checked beforehand, so to_chars cannot fail and its error code
  // goes unread.
  if (cap_ - len_ >= kDigitsMax) {
    char* at = buf_.get() + len_;
    len_ += static_cast<size_t>(std::to_chars(at, at + kDigitsMax, v).ptr - at);
    return;
  }
  char text[kDigitsMax];
  auto res = std::to_chars(text, text + sizeof text, v);
  write(std::string_view(text, static_cast<size_t>(res.ptr - text)));
}

}  // namespace zerb
