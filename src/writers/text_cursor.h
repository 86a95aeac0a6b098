// A piece of scene text formatted straight into a stream's buffer.
#ifndef ZERB_WRITERS_TEXT_CURSOR_H_
#define ZERB_WRITERS_TEXT_CURSOR_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "writers/number.h"
#include "common/out_stream.h"

namespace zerb {

// Room for the piece is reserved once and the stream's fill level moved once, by
// keep(): far fewer loads and stores of it than a write per part. A piece never
// kept is not written.
class TextCursor {
 public:
  // Room for `text_bytes` of fixed text and `numbers` numbers.
  TextCursor(OutStream& out, size_t text_bytes, size_t numbers)
      : out_(out), start_(out.reserve(text_bytes + numbers * kNumberTextMax)), at_(start_) {}
  TextCursor(const TextCursor&) = delete;
  TextCursor& operator=(const TextCursor&) = delete;

  void text(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void put(char c) { *at_++ = c; }
  void blanks(size_t n) {
    std::memset(at_, ' ', n);
    at_ += n;
  }
  // Returns where the number starts.
  const char* number(double v, int precision) {
    const char* begin = at_;
    at_ += format_number(at_, v, precision);
    return begin;
  }
  // x y z, single blanks between. A value the same to the bit as the one before
  // it has the same text, copied (a sphere's scale is its radius three times).
  void xyz(int precision, double x, double y, double z) {
    const char* x_text = number(x, precision);
    const size_t x_size = static_cast<size_t>(at_ - x_text);
    put(' ');
    const char* y_text = at_;
    if (same_bits(y, x)) {
      text(std::string_view(x_text, x_size));
    } else {
      number(y, precision);
    }
    const size_t y_size = static_cast<size_t>(at_ - y_text);
    put(' ');
    if (same_bits(z, y)) {
      text(std::string_view(y_text, y_size));
    } else {
      number(z, precision);
    }
  }
  const char* at() const { return at_; }
  static bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  void keep() { out_.commit(static_cast<size_t>(at_ - start_)); }

 private:
  OutStream& out_;
  char* const start_;
  char* at_;
};

}  // namespace zerb

#endif  // ZERB_WRITERS_TEXT_CURSOR_H_
