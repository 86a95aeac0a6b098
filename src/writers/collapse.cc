// The written texts of numbers at the edge of rounding.
#include "writers/collapse.h"

#include <cstring>

#include "writers/number.h"

namespace zerb {

namespace {

// The length is checked before the characters, so nothing past the n written ones is read. A text
// such as "0.00" does not count as zero.
bool is_zero_text(const char* text, size_t n) {
  return (n == 1 && text[0] == '0') || (n == 2 && text[0] == '-' && text[1] == '0');
}

}  // namespace

bool written_as_zero(double value, int precision) {
  char text[kNumberTextMax];
  return is_zero_text(text, format_number(text, value, precision));
}

bool written_alike(double a, double b, int precision) {
  char ta[kNumberTextMax];
  char tb[kNumberTextMax];
  const size_t na = format_number(ta, a, precision);
  const size_t nb = format_number(tb, b, precision);
  // Equal texts match byte for byte; the second test pairs "0" with "-0", which differ in length.
  return (na == nb && std::memcmp(ta, tb, na) == 0) ||
         (is_zero_text(ta, na) && is_zero_text(tb, nb));
}

}  // namespace zerb
