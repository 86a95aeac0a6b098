// Buffered text sink.
#include "common/out_stream.h"

#include <algorithm>
#include <charconv>
#include <sys/stat.h>

#include "common/block_writer.h"

namespace zerb {

OutStream::OutStream(std::string* target, size_t capacity)
    : buf_(new char[capacity]), cap_(capacity), target_(target) {}

OutStream::OutStream(InMemory, size_t capacity)
    : buf_(new char[capacity]), cap_(capacity), in_memory_(true) {}

OutStream::OutStream(OutStream& next, std::function<void()> before_each, size_t capacity)
    : buf_(new char[capacity]),
      cap_(capacity),
      next_(&next),
      before_each_(std::move(before_each)) {}

OutStream::OutStream(int fd, size_t capacity)
    : buf_(new char[capacity]), cap_(capacity), fd_(fd) {
  // Only a regular file gets a writing thread. A pipe or a terminal may be shared
  // with another stream (a scene sent to standard output), and the text of the two
  // must keep the order in which their blocks were filled.
  struct stat st;
  may_overlap_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

OutStream::~OutStream() {
  try {
    flush();
  } catch (...) {
    // A block whose wait failed is dropped, as documented.
  }
  writer_.reset();
}

void OutStream::hand_over() {
  if (in_memory_) {
    grow(cap_ + 1);
    return;
  }
  if (writer_ == nullptr && may_overlap_) {
    try {
      writer_ = std::make_unique<BlockWriter>(fd_, cap_);
    } catch (...) {
      may_overlap_ = false;  // no thread to be had: write in turn, as before
    }
  }
  pass_on();
}

void OutStream::pass_on() {
  if (len_ == 0 || in_memory_) return;
  passed_ += len_;
  if (target_ != nullptr) {
    target_->append(buf_.get(), len_);
  } else if (next_ != nullptr) {
    const size_t n = len_;
    len_ = 0;
    before_each_();
    next_->write(std::string_view(buf_.get(), n));
  } else if (writer_ != nullptr) {
    TextBlock empty = writer_->hand_over(TextBlock{std::move(buf_), cap_, len_});
    buf_ = std::move(empty.data);
    cap_ = empty.cap;
    len_ = 0;
    // The writing thread's copy left the block's cache lines shared with its core.
    sweep(cap_);
  } else if (error_ == 0) {
    error_ = write_fully(fd_, buf_.get(), len_);
  }
  len_ = 0;
}

void OutStream::flush() {
  pass_on();
  if (writer_ != nullptr) writer_->wait_idle();
}

void OutStream::write_in_turn() {
  flush();
  if (writer_ != nullptr && error_ == 0) error_ = writer_->error();
  writer_.reset();
  may_overlap_ = false;
}

void OutStream::write_through(std::string_view block) {
  flush();
  passed_ += block.size();
  if (target_ != nullptr) {
    target_->append(block);
  } else if (error() == 0) {
    error_ = write_fully(fd_, block.data(), block.size());
  }
}

bool OutStream::failed() const { return error() != 0; }

int OutStream::error() const {
  if (error_ != 0) return error_;
  return writer_ != nullptr ? writer_->error() : 0;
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
  if (in_memory_) {
    grow(len_ + n);
    return;
  }
  hand_over();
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
  char text[kDigitsMax];
  auto res = std::to_chars(text, text + sizeof text, v);
  write(std::string_view(text, static_cast<size_t>(res.ptr - text)));
}

}  // namespace zerb
