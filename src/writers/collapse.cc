// The written texts of numbers at the edge of rounding.
#include "writers/collapse.h"

#include <cstring>

#include "writers/number.h"

namespace zerb {

bool written_as_zero(double value, int precision) {
  char text[kNumberTextMax];
  const size_t n = format_number(text, value, precision);
  return (n == 1 && text[0] == '0') || (n == 2 && text[0] == '-' && text[1] == '0');
}

bool written_alike(double a, double b, int precision) {
  char ta[kNumberTextMax];
  char tb[kNumberTextMax];
  const size_t na = format_number(ta, a, precision);
  const size_t nb = format_number(tb, b, precision);
  return na == nb && std::memcmp(ta, tb, na) == 0;
}

}  // namespace zerb
