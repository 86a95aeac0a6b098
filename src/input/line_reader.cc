// Line reading over a large block buffer.
#include "input/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>  // read, lseek

#include "run/run_context.h"

namespace zerb {

namespace {
// Bytes one search for NUL bytes looks at, unless the line is longer.
constexpr size_t kNulSearchSpan = 4096;
}  // namespace

LineReader::LineReader(int fd, size_t block_size)
    : fd_(fd),
      storage_(new char[std::max<size_t>(block_size, 1)]),
      data_(storage_.get()),
      capacity_(std::max<size_t>(block_size, 1)) {}

LineReader::LineReader(std::string_view data)
    : data_(data.data()), capacity_(data.size()), len_(data.size()), at_eof_(true) {}

bool LineReader::fill(size_t want) {
  if (at_eof_) return false;
  nul_from_ = SIZE_MAX;  // the bytes move
  if (pos_ > 0) {
    std::memmove(storage_.get(), data_ + pos_, len_ - pos_);
    window_start_ += pos_;
    len_ -= pos_;
    pos_ = 0;
  }
  if (want > capacity_ || len_ == capacity_) grow(std::max(want, capacity_ * 2));
  for (;;) {
    ssize_t n = ::read(fd_, storage_.get() + len_, capacity_ - len_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputReadError{};
    if (n == 0) {
      at_eof_ = true;
      return false;
    }
    len_ += static_cast<size_t>(n);
    return true;
  }
}

void LineReader::grow(size_t capacity) {
  nul_from_ = SIZE_MAX;
  std::unique_ptr<char[]> bigger(new char[capacity]);
  std::memcpy(bigger.get(), data_, len_);
  storage_ = std::move(bigger);
  data_ = storage_.get();
  capacity_ = capacity;
}

void LineReader::reserve(int64_t line_size) {
  // A reader of text in memory holds the whole file already.
  if (!storage_ || line_size <= 1) return;
  const size_t most = static_cast<size_t>(line_size - 1);
  if (most > capacity_) grow(most);
}

bool LineReader::read_line(int64_t line_size, std::string_view& line) {
  const size_t most = line_size > 1 ? static_cast<size_t>(line_size - 1) : 0;
  if (most == 0) return false;
  size_t searched = 0;  // bytes after pos_ known to hold no line feed
  for (;;) {
    size_t avail = std::min(len_ - pos_, most);
    const char* start = data_ + pos_;
    const void* nl = std::memchr(start + searched, '\n', avail - searched);
    size_t piece = 0;
    if (nl != nullptr) {
      piece = static_cast<size_t>(static_cast<const char*>(nl) - start) + 1;
    } else if (avail == most) {
      piece = most;
    } else {
      searched = avail;
      if (fill(most)) continue;
      if (avail == 0) return false;
      piece = avail;
    }
    start = data_ + pos_;
    const bool known = nul_from_ <= pos_ && pos_ <= next_nul_ &&
                       (nul_found_ || pos_ + piece <= next_nul_);
    if (!known) {
      // One search covers the lines of the next few kilobytes; it is short, so a
      // look-ahead that goes back costs little.
      const size_t span = std::min(len_ - pos_, std::max(piece, kNulSearchSpan));
      const void* nul = std::memchr(start, '\0', span);
      nul_from_ = pos_;
      nul_found_ = nul != nullptr;
      next_nul_ = nul_found_ ? static_cast<size_t>(static_cast<const char*>(nul) - data_)
                             : pos_ + span;
    }
    const size_t text = nul_found_ ? std::min(piece, next_nul_ - pos_) : piece;
    line = std::string_view(start, text);
    pos_ += piece;
    return true;
  }
}

void LineReader::seek(uint64_t offset) {
  if (offset >= window_start_ && offset <= window_start_ + len_) {
    pos_ = static_cast<size_t>(offset - window_start_);
    return;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) throw InputReadError{};
  window_start_ = offset;
  len_ = 0;
  pos_ = 0;
  at_eof_ = false;
}

int64_t LineReader::measure_longest_line() {
  rewind();
  int64_t current = 0;
  int64_t longest = 0;
  for (;;) {
    const char* p = data_ + pos_;
    const char* const end = data_ + len_;
    while (p < end) {
      // Line feeds by memchr, then the rare NUL bytes within each line.
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* const stop = nl != nullptr ? nl : end;
      while (const char* nul =
                 static_cast<const char*>(std::memchr(p, '\0', static_cast<size_t>(stop - p)))) {
        longest = std::max(longest, current + (nul - p));
        current = 0;
        p = nul + 1;
      }
      current += stop - p;
      if (nl == nullptr) break;
      longest = std::max(longest, current);
      current = 0;
      p = nl + 1;
    }
    pos_ = len_;
    if (!fill(1)) break;
  }
  longest = std::max(longest, current);  // a last line without a line feed
  rewind();
  return longest + 2;
}

}  // namespace zerb
