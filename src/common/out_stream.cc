// The buffer of a text sink.
#include "common/out_stream.h"

#include <algorithm>
#include <charconv>

namespace zerb {

// Gathers text in one buffer and passes it on in blocks to a target or, without a target, grows
// the buffer and keeps it all there. Writes that go round the buffer empty it first, so the target
// receives bytes in the order written. Bytes marked by repeat_last() are then dropped from the
// front of what is passed on. The stream's size is passed_ plus len_, so both must change
// together.
OutStream::OutStream(std::unique_ptr<StreamTarget> target, size_t capacity)
    : buf_(new char[capacity]), cap_(capacity), target_(std::move(target)) {}

OutStream::OutStream(InMemory, size_t capacity) : buf_(new char[capacity]), cap_(capacity) {}

OutStream::~OutStream() {
  try {
    flush();
  } catch (...) {
    // A block whose wait failed is dropped, as documented.
  }
}

void OutStream::hand_over() {
  if (target_ == nullptr) {
    grow(cap_ + 1);
    return;
  }
  if (len_ == 0) return;
  drop_taken(buf_.get(), len_);
  if (len_ == 0) return;
  const size_t n = len_;
  passed_ += n;
  // Both counts are settled before take(): if it throws, the block is dropped and a later flush
  // does not hand it over again.
  len_ = 0;
  target_->take(buf_, cap_, n);
  // A block another core wrote out left its cache lines shared with that core.
  if (target_->swaps_blocks()) sweep(cap_);
}

void OutStream::drop_taken(char* data, size_t& len) {
  if (repeated_ == 0) return;
  const size_t skip = taken_already(len);
  std::memmove(data, data + skip, len - skip);
  len -= skip;
}

size_t OutStream::taken_already(size_t len) {
  // With 100 bytes repeated and a block of 60, all 60 are skipped and 40 remain for the next
  // block. Skipped bytes are counted here, so callers add only the rest.
  const size_t skip = static_cast<size_t>(std::min<uint64_t>(repeated_, len));
  repeated_ -= skip;
  passed_ += skip;
  return skip;
}

void OutStream::repeat_last(uint64_t n) {
  n = std::min(n, size());
  // With 30 bytes buffered and n = 100, len_ loses 30 and the other 70 move from passed_ to
  // repeated_.
  const size_t buffered = static_cast<size_t>(std::min<uint64_t>(n, len_));
  // What is still in the buffer is simply written again.
  len_ -= buffered;
  n -= buffered;
  passed_ -= n;
  repeated_ += n;
}

void OutStream::flush() {
  // An in-memory stream returns here because hand_over() would grow its buffer, not empty it.
  if (target_ == nullptr) return;
  hand_over();
  target_->settle();
}

void OutStream::write_in_turn() {
  flush();
  if (target_ != nullptr) target_->write_in_turn();
}

bool OutStream::overwrite(uint64_t offset, std::string_view bytes) {
  flush();
  return target_ != nullptr && target_->overwrite(offset, bytes);
}

void OutStream::write_file(int fd, uint64_t size) {
  flush();
  if (target_ == nullptr) {
    passed_ += size;
    return;
  }
  const uint64_t from = taken_already(static_cast<size_t>(size));
  if (from == size) return;
  passed_ += size - from;
  if (from == 0) {
    target_->take_file(fd, size);
  } else {
    target_->take_file_from(fd, from, size);
  }
}

void OutStream::write_block(std::unique_ptr<char[]>& block, size_t& cap, size_t len) {
  if (target_ == nullptr) return write(std::string_view(block.get(), len));
  if (len == 0) return;
  // The buffered bytes come earlier, so they must use up the repeated count before `block` does.
  hand_over();
  drop_taken(block.get(), len);
  if (len == 0) return;
  passed_ += len;
  target_->take(block, cap, len);
}

void OutStream::write_through(std::string_view block) {
  flush();
  if (target_ == nullptr) {
    passed_ += block.size();
    return;
  }
  block.remove_prefix(taken_already(block.size()));
  if (block.empty()) return;
  passed_ += block.size();
  target_->take_through(block);
}

void OutStream::write_slow(std::string_view s) {
  while (!s.empty()) {
    if (len_ == cap_) hand_over();
    size_t n = std::min(cap_ - len_, s.size());
    std::memcpy(buf_.get() + len_, s.data(), n);
    len_ += n;
    s.remove_prefix(n);
  }
}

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
  // The buffer is empty by now, so replacing it loses no text. The test follows hand_over()
  // because the target may have changed cap_.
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
  if (cap_ - len_ >= kDigitsMax) {
    char* at = buf_.get() + len_;
    len_ += static_cast<size_t>(std::to_chars(at, at + kDigitsMax, v).ptr - at);
    return;
  }
  // Close to the buffer's end, write() splits the digits over two blocks where needed.
  char text[kDigitsMax];
  auto res = std::to_chars(text, text + sizeof text, v);
  write(std::string_view(text, static_cast<size_t>(res.ptr - text)));
}

}  // namespace zerb
