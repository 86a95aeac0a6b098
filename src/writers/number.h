// The one writer of real numbers in a scene: fixed point, trailing zeros dropped.
#ifndef ZERB_WRITERS_NUMBER_H_
#define ZERB_WRITERS_NUMBER_H_

#include <cstddef>
#include <string>

#include "common/out_stream.h"

namespace zerb {

// Longest text format_number can produce: 309 integer digits, sign, point, 9 decimals.
inline constexpr size_t kNumberTextMax = 330;

// The text of `value` rounded to `precision` decimals (0 to 9), with the trailing
// zeros of the fraction and a bare point removed, into `text` (at least
// kNumberTextMax bytes); returns its length. A negative value keeps its sign, even
// when it rounds to zero ("-0").
size_t format_number(char* text, double value, int precision);

// The same text as a string, for the few numbers of a file's head.
std::string number_text(double value, int precision);

// Writes that text to `out`, formatted in place in its buffer.
inline void write_number(OutStream& out, double value, int precision) {
  char* text = out.reserve(kNumberTextMax);
  out.commit(format_number(text, value, precision));
}

}  // namespace zerb

#endif  // ZERB_WRITERS_NUMBER_H_
