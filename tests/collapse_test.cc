// Tests of the collapse tests: they agree with the written text at every precision,
// also for values at the very edge of rounding.
#include "writers/collapse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "writers/number.h"

namespace zerb {
namespace {

std::string text(double v, int p) {
  char t[kNumberTextMax];
  return std::string(t, format_number(t, v, p));
}

TEST(Collapse, AgreesWithTheWrittenText) {
  std::mt19937_64 random(7);
  for (int p = 0; p <= 9; ++p) {
    const double unit = std::pow(10.0, -p);
    for (int i = 0; i < 20000; ++i) {
      // Values around half a unit and pairs around one unit apart, of both signs,
      // with the doubles next to the edges themselves.
      const double scale = std::uniform_real_distribution<double>(0.3, 1.7)(random);
      double v = unit / 2 * scale * (random() % 2 ? 1 : -1);
      if (i % 100 == 0) v = std::nextafter(unit / 2, i % 200 ? 0.0 : 1.0);
      const std::string t = text(v, p);
      const auto zero = [](const std::string& s) { return s == "0" || s == "-0"; };
      EXPECT_EQ(rounds_to_zero(v, p), zero(t)) << v << " /" << p;
      // -0 and 0 are one value to the reader.
      const double w = v + unit * std::uniform_real_distribution<double>(-1.2, 1.2)(random);
      const std::string tw = text(w, p);
      EXPECT_EQ(rounds_same(v, w, p), v != w && (t == tw || (zero(t) && zero(tw))))
          << v << " " << w << " /" << p;
    }
  }
  EXPECT_FALSE(rounds_to_zero(0.0, 3));  // what is 0 was not rounded away
  EXPECT_FALSE(rounds_same(1.0, 1.0, 3));
}

TEST(Collapse, CountsAndTheLeastPrecisionThatKeepsThem) {
  Collapse c;
  c.count(c.connectors, 1, [](int q) { return rounds_to_zero(0.004, q); });  // needs /3
  c.count(c.spheres, 1, [](int q) { return rounds_to_zero(0.3, q); });       // kept at /1
  c.count(c.spheres, 1, [](int q) { return rounds_to_zero(0.04, q); });      // needs /2
  EXPECT_EQ(c.connectors, 1);
  EXPECT_EQ(c.spheres, 1);
  EXPECT_EQ(c.needed, 3);
  c.count(c.spheres, 1, [](int q) { return rounds_to_zero(1e-12, q); });     // none keeps it
  EXPECT_EQ(c.needed, 10);
}

}  // namespace
}  // namespace zerb
