// Shapes that the rounding of their written numbers destroys: a scale or radius
// written as 0, or two clip planes written as one.
#ifndef ZERB_WRITERS_COLLAPSE_H_
#define ZERB_WRITERS_COLLAPSE_H_

#include <cmath>
#include <cstdint>

namespace zerb {

// One unit of the last written decimal at each precision from 0 to 9.
inline constexpr double kDecimalUnit[] = {1,    1e-1, 1e-2, 1e-3, 1e-4,
                                          1e-5, 1e-6, 1e-7, 1e-8, 1e-9};

// The written texts decide, for values near the edge; -0 is read as 0.
bool written_as_zero(double value, int precision);
bool written_alike(double a, double b, int precision);

// True when `value`, not itself 0, is written as 0 (or -0) at `precision` (0 to 9).
// Most values are far from half a unit, and need no text.
inline bool rounds_to_zero(double value, int precision) {
  const double half = kDecimalUnit[precision] / 2;
  const double size = std::fabs(value);
  if (!(size <= half * 1.001) || value == 0.0) return false;
  return size < half * 0.999 || written_as_zero(value, precision);
}

// True when `a` and `b`, not equal, are written as the same number at `precision`.
// Numbers more than a unit apart are written apart.
inline bool rounds_same(double a, double b, int precision) {
  if (!(std::fabs(a - b) <= kDecimalUnit[precision] * 1.001) || a == b) return false;
  return written_alike(a, b, precision);
}

// The shapes of a run that collapse at its precision.
struct Collapse {
  int64_t connectors = 0;
  int64_t spheres = 0;
  int needed = 0;  // least precision that keeps every one of them; 10 when 9 does not

  // Counts a shape into `kind` when `collapses(precision)` holds for it.
  template <class Test>
  void count(int64_t& kind, int precision, Test collapses) {
    if (!collapses(precision)) return;
    ++kind;
    int q = precision + 1;
    while (q <= 9 && collapses(q)) ++q;
    if (q > needed) needed = q;
  }
  // Takes in the counts of shapes written elsewhere.
  void add(const Collapse& other) {
    connectors += other.connectors;
    spheres += other.spheres;
    if (other.needed > needed) needed = other.needed;
  }
  // Counts a shape into `kind` when its written size `a` or `b` rounds to 0.
  void count_sizes(int64_t& kind, int precision, double a, double b = 1.0) {
    count(kind, precision, [a, b](int q) { return rounds_to_zero(a, q) || rounds_to_zero(b, q); });
  }
};

}  // namespace zerb

#endif  // ZERB_WRITERS_COLLAPSE_H_
