// Tells dot, comment and blank lines apart and reads the dot of a dot line.
#ifndef ZERB_INPUT_SCANNER_H_
#define ZERB_INPUT_SCANNER_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "common/char_class.h"
#include "input/dot.h"

namespace zerb {

// Values after the fourth that a run reads: red, green and blue at most.
inline constexpr size_t kMostExtraValues = 3;

// Classifies `line` (the text of one read, line feed included). For a dot line
// fills `dot` from its first four values and `extra` from as many values after
// them, each converted as atof converts it (empty ones give 0); otherwise leaves
// them as they were. `usual`, when given, is set true for a dot line of those
// values, all plain decimals, and nothing after them but white space: a line
// every check of its form passes.
LineKind scan_dot_line(std::string_view line, DotPoint& dot, bool* usual = nullptr,
                       std::span<double> extra = {});

// The first values.size() value texts of `line`, split at white space from `first`
// on (the first non-white character); values after the last asked for are left
// out, missing ones are empty.
void split_values(std::string_view line, size_t first, std::span<std::string_view> values);

// The value of one value text as atof gives it: as much of it as reads as a
// number, 0.0 when none of it does, +-HUGE_VAL when it is too large for a double.
double value_of(std::string_view text);

// True when all of `text` is a number in the form strtod reads in the C locale,
// less its hexadecimal forms, infinities and NaN: an optional sign, digits with an
// optional point, and an optional exponent (e or E, an optional sign, digits).
bool is_decimal_number(std::string_view text);

// The largest magnitude a value in exponent form may have: that of the longest
// plain value (80 nines), so that a value means nothing that its plain form could
// not, and the scene's arithmetic stays as finite as it does for plain values.
inline constexpr double kLargestValue = 1e80;
// True when `value`, read from exponent form, is within that.
inline bool within_value_range(double value) {
  return value >= -kLargestValue && value <= kLargestValue;
}

}  // namespace zerb

#endif  // ZERB_INPUT_SCANNER_H_
