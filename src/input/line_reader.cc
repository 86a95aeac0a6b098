// Line reading over a large block buffer.
#include "input/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>  // pread, lseek

#include "common/char_class.h"
#include "input/dot.h"
#include "common/report.h"

namespace zerb {

namespace {
// Bytes one search for NUL bytes looks at, unless the line is longer.
constexpr size_t kNulSearchSpan = 4096;
}  // namespace

LineReader::LineReader(int fd, size_t block_size, size_t max_held)
    : fd_(fd),
      storage_(new char[std::max<size_t>(block_size, 1)]),
      data_(storage_.get()),
      capacity_(std::max<size_t>(block_size, 1)),
      max_held_(std::max(max_held, capacity_)) {}

LineReader::LineReader(std::string_view data, size_t max_held)
    : data_(data.data()), capacity_(data.size()), len_(data.size()), at_eof_(true),
      max_held_(std::max<size_t>(max_held, 1)) {}

bool LineReader::fill(size_t want) {
  if (at_eof_) return false;
  nul_from_ = SIZE_MAX;  // the bytes move
  if (pos_ > 0) {
    std::memmove(storage_.get(), data_ + pos_, len_ - pos_);
    window_start_ += pos_;
    len_ -= pos_;
    pos_ = 0;
  }
  if (want > capacity_ || len_ == capacity_) {
    grow(std::min(std::max(want, capacity_ * 2), std::max(max_held_, want)));
  }
  for (;;) {
    // At an offset of its own: two readers may share the descriptor.
    ssize_t n = ::pread(fd_, storage_.get() + len_, capacity_ - len_,
                        static_cast<off_t>(window_start_ + len_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputReadError{errno};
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
  const size_t most = std::min(static_cast<size_t>(line_size - 1), max_held_);
  if (most > capacity_) grow(most);
}

bool LineReader::read_line(int64_t line_size, std::string_view& line) {
  const size_t most = line_size > 1 ? static_cast<size_t>(line_size - 1) : 0;
  if (most == 0) return false;
  last_start_ = tell();
  short_form_ = false;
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
    } else if (avail >= max_held_) {
      piece = SIZE_MAX;  // longer than what may be held
    } else {
      searched = avail;
      // Room for one byte more than is held: the buffer doubles as a long line
      // needs, not to the longest line at once, which it would keep for the run.
      if (fill(std::min(avail + 1, max_held_))) continue;
      if (avail == 0) return false;
      piece = avail;
    }
    if (piece > max_held_) {
      read_short_form(most);
      line = std::string_view(short_.text, short_.size);
      return true;
    }
    start = data_ + pos_;
    last_ended_line_ = start[piece - 1] == '\n';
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

namespace {

// Builds the short form of a long piece from its text, one byte at a time.
class ShortFormBuilder {
 public:
  ShortFormBuilder(char* text, uint64_t* origin, bool exponent_form, int kept_values)
      : text_(text), origin_(origin), exponent_form_(exponent_form), kept_(kept_values) {}

  // Takes the byte `c` at file offset `at`; false once the rest of the text
  // cannot change the short form.
  bool take(char c, uint64_t at) {
    const bool white = is_white(c);
    if (!in_dot_line_) {
      if (white) return true;
      if (c == ';') return stop(c, at);
      in_dot_line_ = true;
    }
    const bool number_char = is_digit(c) || c == '-' || c == '.' ||
                             (exponent_form_ && (c == '+' || c == 'e' || c == 'E'));
    if (!white && !number_char) return stop(c, at);
    if (white) {
      if (in_value_ && values_ <= kept_) origin_[size_] = at;
      in_value_ = false;
      return true;
    }
    if (!in_value_) {
      in_value_ = true;
      value_size_ = 0;
      if (++values_ > 1 && values_ <= kept_) append(' ', origin_[size_]);
    }
    if (values_ <= kept_ && value_size_ < TOKEN_BUFFER_SIZE) append(c, at);
    ++value_size_;
    return true;
  }

  // The text ended at file offset `at`.
  size_t finish(uint64_t at) {
    if (in_value_ && values_ <= kept_ && !stopped_) origin_[size_] = at;
    return size_;
  }

 private:
  // Ends the short form with `c`: a comment's mark or a character no dot line holds.
  bool stop(char c, uint64_t at) {
    append(c, at);
    stopped_ = true;
    return false;
  }
  void append(char c, uint64_t at) {
    origin_[size_] = at;
    text_[size_++] = c;
    origin_[size_] = at + 1;
  }

  char* text_;
  uint64_t* origin_;
  const bool exponent_form_;
  const int kept_;  // values kept whole, or cut after 81 characters
  size_t size_ = 0;
  bool in_dot_line_ = false;
  bool in_value_ = false;
  bool stopped_ = false;
  int values_ = 0;
  size_t value_size_ = 0;
};

}  // namespace

void LineReader::read_short_form(size_t most) {
  short_form_ = true;
  ShortFormBuilder builder(short_.text, short_.origin, exponent_form_, kept_values_);
  short_.origin[0] = last_start_;
  bool text_open = true;  // no NUL byte yet, nor anything that ends the short form
  uint64_t text_end = 0;
  size_t left = most;
  last_ended_line_ = false;
  while (left > 0) {
    if (pos_ == len_ && !fill(1)) break;
    const size_t span = std::min(len_ - pos_, left);
    const char* const start = data_ + pos_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', span));
    const size_t take = nl != nullptr ? static_cast<size_t>(nl - start) + 1 : span;
    for (size_t i = 0; text_open && i < take; ++i) {
      const uint64_t at = window_start_ + pos_ + i;
      if (start[i] == '\0' || !builder.take(start[i], at)) {
        text_open = false;
        text_end = at;
      }
    }
    pos_ += take;
    left -= take;
    if (nl != nullptr) {
      last_ended_line_ = true;
      break;
    }
  }
  if (text_open) text_end = tell() - (last_ended_line_ ? 1 : 0);
  short_.size = builder.finish(text_end);
  nul_from_ = SIZE_MAX;
}

bool LineReader::last_has_lone_carriage_return() {
  const uint64_t end = tell();
  if (last_start_ >= cr_free_from_ && end <= cr_free_to_) return false;
  if (short_form_) {
    // Too long to be held: read again, a block at a time.
    char block[1 << 16];
    bool after_cr = false;
    for (uint64_t at = last_start_; at < end;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof block, end - at));
      const size_t n = read_at(at, block, want);
      if (n == 0) return false;
      for (size_t i = 0; i < n; ++i) {
        if (after_cr && block[i] != '\n') return true;
        after_cr = block[i] == '\r';
      }
      at += n;
    }
    return false;
  }
  // The read's bytes are the buffer's up to pos_.
  const size_t from = static_cast<size_t>(last_start_ - window_start_);
  const size_t span_end = std::min(len_, std::max(pos_, from + kNulSearchSpan));
  size_t clean = from;  // no lone carriage return from here to where the search is
  for (;;) {
    const void* found = std::memchr(data_ + clean, '\r', span_end - clean);
    const size_t at =
        found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data_) : span_end;
    if (at >= pos_) {
      cr_free_from_ = window_start_ + clean;
      cr_free_to_ = window_start_ + at;
      return false;
    }
    if (at + 1 < pos_ && data_[at + 1] != '\n') return true;
    clean = at + 1;
  }
}

size_t LineReader::read_at(uint64_t offset, char* out, size_t n) const {
  if (!storage_) {
    if (offset >= len_) return 0;
    const size_t count = std::min<size_t>(n, len_ - static_cast<size_t>(offset));
    std::memcpy(out, data_ + offset, count);
    return count;
  }
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void LineReader::seek(uint64_t offset) {
  if (offset >= window_start_ && offset <= window_start_ + len_) {
    pos_ = static_cast<size_t>(offset - window_start_);
    return;
  }
  // The reads go by offset; this finds a descriptor that cannot go there now,
  // as the read would.
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) throw InputReadError{errno};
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
    // The rare NUL bytes are looked for once a block, not once a line.
    const auto next_nul = [end](const char* from) {
      return static_cast<const char*>(std::memchr(from, '\0', static_cast<size_t>(end - from)));
    };
    const char* nul = next_nul(p);
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* const stop = nl != nullptr ? nl : end;
      for (; nul != nullptr && nul < stop; nul = next_nul(p)) {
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
