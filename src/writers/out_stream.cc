// Buffered text sink.
#include "writers/out_stream.h"

#include <cerrno>
#include <charconv>
#include <unistd.h>  // write

namespace zerb {

// Collects text in one buffer and passes it on, to a string or a file descriptor, when room runs
// out or the stream is destroyed. The slower write paths all end in drain, which empties the
// buffer even after a failed write, so later text is dropped and callers never block on it.
OutStream::OutStream(std::string* target, size_t capacity)
    : buf_(new char[capacity]), cap_(capacity), target_(target) {}

OutStream::OutStream(int fd, size_t capacity)
    : buf_(new char[capacity]), cap_(capacity), fd_(fd) {}

OutStream::~OutStream() { drain(); }

void OutStream::drain() {
  if (len_ == 0) return;
  if (target_ != nullptr) {
    target_->append(buf_.get(), len_);
  } else if (!failed_) {
    const char* p = buf_.get();
    size_t left = len_;
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        // A return of zero sets no errno, so a code is supplied.
        error_ = n < 0 ? errno : ENOSPC;
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  len_ = 0;
}

void OutStream::write_slow(std::string_view s) {
  while (!s.empty()) {
    if (len_ == cap_) drain();
    size_t n = std::min(cap_ - len_, s.size());
    std::memcpy(buf_.get() + len_, s.data(), n);
    len_ += n;
    s.remove_prefix(n);
  }
}

void OutStream::make_room(size_t n) {
  // Drained first, because the new buffer does not take over the old bytes.
  drain();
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
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char text[24];
  auto res = std::to_chars(text, text + sizeof text, v);
  write(std::string_view(text, static_cast<size_t>(res.ptr - text)));
}

}  // namespace zerb
