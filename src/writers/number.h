// The one writer of real numbers in a scene: fixed point, trailing zeros dropped.
#ifndef ZERB_WRITERS_NUMBER_H_
#define ZERB_WRITERS_NUMBER_H_

#include <cstddef>

#include "writers/out_stream.h"

namespace zerb {

// Longest text format_number can produce: 309 integer digits, sign, point, 9 decimals.
inline constexpr size_t kNumberTextMax = 330;

// Writes `value` rounded to `precision` decimals (0 to 9), with the trailing zeros
// of the fraction and a bare point removed. A negative value keeps its sign, even
// when it rounds to zero ("-0").
void write_number(OutStream& out, double value, int precision);

// The same text into `text` (at least kNumberTextMax bytes); returns its length.
size_t format_number(char* text, double value, int precision);

}  // namespace zerb

#endif  // ZERB_WRITERS_NUMBER_H_
