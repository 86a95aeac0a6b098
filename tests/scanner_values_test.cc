// The scanner's values are those that the C library's conversion gives the same text.
#include "input/scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace zerb {
namespace {

double scanned_x(const std::string& text) {
  // The three values appended make a full dot line, so `text` alone decides x.
  DotPoint dot;
  EXPECT_EQ(scan_dot_line(text + " 0 0 1\n", dot), LINE_DOT) << text;
  return dot.x;
}

// Compares bits because == holds 0 and -0 equal, which would hide a lost sign.
bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ScannerValues, EdgeTexts) {
  // Among them are texts without a digit, which atof turns into 0, and 9007199254740993, which is
  // 2^53 + 1: it lies halfway between two doubles and rounds to the even one, 9007199254740992.
  const char* const texts[] = {
      "0", "-0", "5.", ".5", "-.5", "-", ".", "-.", "0.1", "0.30000000000000004",
      "123456789012345", "1234567890123456", "12345678901234567890",
      "0.0000000000000000000001", "0.00000000000000000000001", "9007199254740993",
      "000000000000000000000000001.5", "1.0000000000000000000000000000001",
      "-99999999999999.99", "3.14159265358979323846",
  };
  for (const char* text : texts) {
    EXPECT_TRUE(same_double(scanned_x(text), std::atof(text))) << text;
  }
}

// Random decimal texts of every length that dot files use.
TEST(ScannerValues, RandomDecimalsMatchTheLibrary) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 100000; ++i) {
    std::string text = (rng() & 1) ? "-" : "";
    const int whole = static_cast<int>(rng() % 12);
    const int fraction = static_cast<int>(rng() % 20);
    for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
    // With no fraction the point is left out, as in "123"; with no whole digits it stays, as in
    // ".45". When both counts are 0, the line after the loop turns "." into ".0", so each text has
    // a digit.
    if (fraction > 0 || whole == 0) text += '.';
    for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + rng() % 10);
    if (whole == 0 && fraction == 0) text += '0';
    ASSERT_TRUE(same_double(scanned_x(text), std::atof(text.c_str()))) << text;
  }
}

}  // namespace
}  // namespace zerb
