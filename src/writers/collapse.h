// Shapes that the rounding of their written numbers destroys: a scale or radius
// written as 0, or two clip planes written as one.
#ifndef ZERB_WRITERS_COLLAPSE_H_
#define ZERB_WRITERS_COLLAPSE_H_

#include <cstdint>

namespace zerb {

// True when `value`, not itself 0, is written as 0 (or -0) at `precision`.
bool rounds_to_zero(double value, int precision);
// True when `a` and `b`, not equal, are written as the same number at `precision`.
bool rounds_same(double a, double b, int precision);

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
};

}  // namespace zerb

#endif  // ZERB_WRITERS_COLLAPSE_H_
