// Tests of write_number.
#include "writers/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zerb {
namespace {

std::string text_of(double v, int precision) {
  std::string s;
  {
    OutStream out(&s);
    write_number(out, v, precision);
  }
  return s;
}

struct NumberCase {
  double value;
  int precision;
  const char* text;
};

TEST(WriteNumber, Table) {
  const NumberCase cases[] = {
      {1.5, 6, "1.5"},
      {10.0, 6, "10"},
      {0.0, 6, "0"},
      {-0.0, 6, "-0"},
      {-2.25, 6, "-2.25"},
      {-0.25, 6, "-0.25"},
      {0.0000001, 6, "0"},
      {-0.0000001, 6, "-0"},
      {2.9999999, 6, "3"},
      {0.9999996, 6, "1"},
      {-0.9999999, 6, "-1"},
      {1.0 / 3.0, 6, "0.333333"},
      {2.0 / 3.0, 6, "0.666667"},
      {123.456, 2, "123.46"},
      {123.456, 1, "123.5"},
      {3.14159265, 9, "3.14159265"},
      {0.0078125, 6, "0.007812"},
      {0.0625, 3, "0.062"},
      {0.95, 1, "0.9"},
      {0.05, 1, "0.1"},
      // Precision 0: the fixed conversion with no decimals, ties to even.
      {-0.4, 0, "-0"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {1234.0, 0, "1234"},
      // Large magnitudes keep every integer digit.
      {1e18, 6, "1000000000000000000"},
      {-1e20, 3, "-100000000000000000000"},
      {123456789012345678901234567890.0, 2, "123456789012345677877719597056"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(text_of(c.value, c.precision), c.text) << c.value << " at " << c.precision;
  }
}

TEST(WriteNumber, LargestDoubleFits) {
  std::string s = text_of(-1.7976931348623157e308, 9);
  EXPECT_EQ(s.size(), 310u);
  EXPECT_EQ(s.substr(0, 6), "-17976");
}

}  // namespace
}  // namespace zerb
