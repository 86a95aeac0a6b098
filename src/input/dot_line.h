// The rules of the dot file's lines that every reader of them shares: what kind of
// line a line is, and the plain form of a value.
#ifndef ZERB_INPUT_DOT_LINE_H_
#define ZERB_INPUT_DOT_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/char_class.h"
#include "input/dot.h"

namespace zerb {

// What a line is, and where its text begins: its first character other than white
// space (the line's size for a blank line).
struct LineStart {
  LineKind kind;
  size_t first;
};

inline LineStart classify_line(std::string_view line) {
  size_t first = 0;
  while (first < line.size() && is_white(line[first])) ++first;
  if (first == line.size()) return {LINE_BLANK, first};
  return {line[first] == ';' ? LINE_COMMENT : LINE_DOT, first};
}

// A value of the plain form: an optional minus sign, digits, and a point with more
// digits, followed by white space or the end of the text.
struct PlainValue {
  const char* end = nullptr;  // where the value ends; nullptr for a text of another form
  bool negative = false;
  uint64_t digits = 0;        // all its digits as one integer; wraps for long texts
  ptrdiff_t digit_count = 0;  // whole and decimal digits
  ptrdiff_t decimals = 0;     // digits after the point
};

// Reads the value that starts at `p`. Inline, so that a caller that needs only
// the form pays nothing for the digits.
inline PlainValue read_plain_form(const char* p, const char* end) {
  PlainValue v;
  v.negative = p < end && *p == '-';
  p += v.negative ? 1 : 0;
  const char* const whole_start = p;
  while (p < end && is_digit(*p)) v.digits = v.digits * 10 + static_cast<uint64_t>(*p++ - '0');
  v.digit_count = p - whole_start;
  if (p < end && *p == '.') {
    const char* const fraction_start = ++p;
    while (p < end && is_digit(*p)) v.digits = v.digits * 10 + static_cast<uint64_t>(*p++ - '0');
    v.decimals = p - fraction_start;
    v.digit_count += v.decimals;
  }
  v.end = p == end || is_white(*p) ? p : nullptr;
  return v;
}

}  // namespace zerb

#endif  // ZERB_INPUT_DOT_LINE_H_
