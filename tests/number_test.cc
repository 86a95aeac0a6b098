// Tests of write_number.
#include "writers/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "alloc_count_util.h"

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

template <size_t N>
void expect_texts(const NumberCase (&cases)[N]) {
  for (const NumberCase& c : cases) {
    EXPECT_EQ(text_of(c.value, c.precision), c.text) << c.value << " at " << c.precision;
  }
}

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
  expect_texts(cases);
}

// The exact integer path and the general one meet at 10^(18 - precision); ties,
// the smallest doubles and the edges of that limit are where they could differ.
TEST(WriteNumber, EdgesOfTheFastPath) {
  const NumberCase cases[] = {
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {-0.125, 2, "-0.12"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {-2.5, 0, "-2"},
      {5e-324, 9, "0"},
      {-5e-324, 9, "-0"},
      {2.2250738585072014e-308, 1, "0"},
      {999999999.9999999, 9, "999999999.999999881"},
      {1e9, 9, "1000000000"},
      {99999999999999.99, 4, "99999999999999.9844"},
      {1e14, 4, "100000000000000"},
      {999999999999999872.0, 0, "999999999999999872"},
      {1e18, 0, "1000000000000000000"},
      {4503599627370497.0, 1, "4503599627370497"},
      {0.000000001, 9, "0.000000001"},
      {0.0000000005, 9, "0.000000001"},
      {0.0000000015, 9, "0.000000001"},  // the double lies below the tie
  };
  expect_texts(cases);
}

// Random doubles of every magnitude give the text of the fixed printf conversion.
TEST(WriteNumber, MatchesFixedConversion) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> exponent(-12.0, 22.0);
  char expected[kNumberTextMax];
  char got[kNumberTextMax];
  for (int i = 0; i < 200000; ++i) {
    const int precision = i % 10;
    double v = std::pow(10.0, exponent(rng));
    if (i % 3 == 0) v = std::round(v * 1024.0) / 1024.0;  // many exact ties
    if (rng() & 1) v = -v;
    size_t n = static_cast<size_t>(std::snprintf(expected, sizeof expected, "%.*f", precision, v));
    if (precision > 0) {
      while (expected[n - 1] == '0') --n;
      if (expected[n - 1] == '.') --n;
    }
    size_t m = format_number(got, v, precision);
    ASSERT_EQ(std::string(got, m), std::string(expected, n)) << v << " at " << precision;
  }
}

TEST(WriteNumber, LargestDoubleFits) {
  std::string s = text_of(-1.7976931348623157e308, 9);
  EXPECT_EQ(s.size(), 310u);
  EXPECT_EQ(s.substr(0, 6), "-17976");
}

// Precision 0 is the fixed conversion with no decimals: ties go to the even
// neighbour and a negative value keeps its sign.
TEST(WriteNumber, PrecisionZero) {
  const NumberCase cases[] = {
      {0.5, 0, "0"},   {-0.5, 0, "-0"},  {1.5, 0, "2"},   {-1.5, 0, "-2"},
      {-3.5, 0, "-4"}, {4.5, 0, "4"},    {-0.0, 0, "-0"}, {0.49999999999999994, 0, "0"},
      {0.5000000000000001, 0, "1"},      {-2.9999, 0, "-3"}, {1e20, 0, "100000000000000000000"},
  };
  expect_texts(cases);
}

TEST(WriteNumber, EveryPrecision) {
  const char* const thirds[] = {"0", "0.3", "0.33", "0.333", "0.3333", "0.33333",
                                "0.333333", "0.3333333", "0.33333333", "0.333333333"};
  const char* const negative[] = {"-2", "-1.9", "-1.88", "-1.877", "-1.8765", "-1.87654",
                                  "-1.876543", "-1.8765432", "-1.87654321", "-1.876543211"};
  for (int precision = 0; precision <= 9; ++precision) {
    EXPECT_EQ(text_of(1.0 / 3.0, precision), thirds[precision]) << precision;
    EXPECT_EQ(text_of(-1.8765432109, precision), negative[precision]) << precision;
    EXPECT_EQ(text_of(-0.00000000001, precision), "-0") << precision;
    EXPECT_EQ(text_of(99.99999999999, precision), "100") << precision;
  }
}

// Far beyond 10^18 every integer digit is still written, at every precision.
TEST(WriteNumber, HugeValuesKeepEveryDigit) {
  for (int precision = 0; precision <= 9; ++precision) {
    EXPECT_EQ(text_of(1180591620717411303424.0, precision), "1180591620717411303424");  // 2^70
    EXPECT_EQ(text_of(-1e22, precision), "-10000000000000000000000");
    EXPECT_EQ(text_of(1e300, precision).size(), 301u);
    EXPECT_EQ(text_of(-1.7976931348623157e308, precision).size(), 310u);
  }
}

TEST(WriteNumber, AllocatesNothing) {
  std::string s;
  OutStream out(&s, 1 << 20);
  const uint64_t before = testing::allocation_count();
  for (int i = 0; i < 1000; ++i) {
    write_number(out, i * 1.0e297 - 0.123456789, i % 10);
    write_number(out, 1.0 / (i + 1), i % 10);
  }
  EXPECT_EQ(testing::allocation_count(), before);
}

}  // namespace
}  // namespace zerb
