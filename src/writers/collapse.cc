// Whether rounding to the run's precision destroys a written number.
#include "writers/collapse.h"

#include <cmath>
#include <cstring>

#include "writers/number.h"

namespace zerb {

namespace {

// One unit of the last written decimal at each precision.
constexpr double kUnit[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};

int clamp(int precision) { return precision < 0 ? 0 : precision > 9 ? 9 : precision; }

bool is_zero_text(const char* text, size_t n) {
  return (n == 1 && text[0] == '0') || (n == 2 && text[0] == '-' && text[1] == '0');
}

}  // namespace

bool rounds_to_zero(double value, int precision) {
  if (value == 0.0 || !std::isfinite(value)) return false;
  const double half = kUnit[clamp(precision)] / 2;
  const double size = std::fabs(value);
  // Only values near half a unit need the text itself.
  if (size < half * 0.999) return true;
  if (size > half * 1.001) return false;
  char text[kNumberTextMax];
  return is_zero_text(text, format_number(text, value, precision));
}

bool rounds_same(double a, double b, int precision) {
  if (a == b || !std::isfinite(a) || !std::isfinite(b)) return false;
  // Numbers more than a unit apart round apart.
  if (std::fabs(a - b) > kUnit[clamp(precision)] * 1.001) return false;
  char ta[kNumberTextMax];
  char tb[kNumberTextMax];
  const size_t na = format_number(ta, a, precision);
  const size_t nb = format_number(tb, b, precision);
  return na == nb && std::memcmp(ta, tb, na) == 0;
}

}  // namespace zerb
