// Tests of the dot line scanner: line kinds, value splitting, and atof's conversion.
#include "input/scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "alloc_count_util.h"
#include "input/check_input.h"

namespace zerb {
namespace {

// Set before each scan, so a line that must leave the dot alone shows when it does not.
const DotPoint kUntouched{91.0, 92.0, 93.0, 94.0};

struct LineCase {
  std::string line;
  LineKind kind;
  DotPoint dot;  // what the dot holds afterwards
};

void expect_bitwise(double got, double want, const std::string& context) {
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << context << ": " << got << " vs " << want;
}

TEST(Scanner, LineKindsAndValues) {
  const LineCase cases[] = {
      {"", LINE_BLANK, kUntouched},
      {" \t  \t", LINE_BLANK, kUntouched},
      {"\n", LINE_BLANK, kUntouched},
      {"\r\n", LINE_BLANK, kUntouched},
      {"\v\f \t\r\n", LINE_BLANK, kUntouched},
      {";", LINE_COMMENT, kUntouched},
      {"; a short chain\n", LINE_COMMENT, kUntouched},
      {"  \t;1 2 3 4\n", LINE_COMMENT, kUntouched},
      {";;;\x80\xff", LINE_COMMENT, kUntouched},
      {"0 0 0 1\n", LINE_DOT, {0, 0, 0, 1}},
      {"2.5 0 0 1", LINE_DOT, {2.5, 0, 0, 1}},
      {"-1 -2.25 .5 0.75\n", LINE_DOT, {-1, -2.25, 0.5, 0.75}},
      {"\t-1.5  2\t3 0.25\n", LINE_DOT, {-1.5, 2, 3, 0.25}},
      {"   1\t\t2   3    4    \r\n", LINE_DOT, {1, 2, 3, 4}},
      {"1\v2\f3\r4", LINE_DOT, {1, 2, 3, 4}},
      // Values after the fourth are ignored, and so is a ";" that is not first.
      {"1 2 3 4 5\n", LINE_DOT, {1, 2, 3, 4}},
      {"1 2 3 4 ; note\n", LINE_DOT, {1, 2, 3, 4}},
      {"1 2 3 4;\n", LINE_DOT, {1, 2, 3, 4}},
      // Missing values are empty texts, which convert to 0.
      {"1 2 3\n", LINE_DOT, {1, 2, 3, 0}},
      {"1 2\n", LINE_DOT, {1, 2, 0, 0}},
      {"7", LINE_DOT, {7, 0, 0, 0}},
      // A value converts as far as it reads as a number.
      {"1.5.2 - . -.", LINE_DOT, {1.5, 0, 0, 0}},
      {"1-2 3x 12abc 5", LINE_DOT, {1, 3, 12, 5}},
      {"x 1 2 3", LINE_DOT, {0, 1, 2, 3}},
      // A byte of 128 or more is no white space: it belongs to the value it touches.
      {"1\xA0" "2 3 4 5", LINE_DOT, {1, 3, 4, 5}},
      {"\x80 1 2 3", LINE_DOT, {0, 1, 2, 3}},
      {"\xff\xfe", LINE_DOT, {0, 0, 0, 0}},
      {"1 \x01 2 3", LINE_DOT, {1, 0, 2, 3}},
  };
  for (const LineCase& c : cases) {
    DotPoint dot = kUntouched;
    EXPECT_EQ(scan_dot_line(c.line, dot), c.kind) << c.line;
    expect_bitwise(dot.x, c.dot.x, c.line + " x");
    expect_bitwise(dot.y, c.dot.y, c.line + " y");
    expect_bitwise(dot.z, c.dot.z, c.line + " z");
    expect_bitwise(dot.radius, c.dot.radius, c.line + " radius");
  }
}

TEST(Scanner, LastLineWithoutLineFeedScansTheSame) {
  DotPoint with{}, without{};
  EXPECT_EQ(scan_dot_line("-3.25 4 5.5 0.125\n", with), LINE_DOT);
  EXPECT_EQ(scan_dot_line("-3.25 4 5.5 0.125", without), LINE_DOT);
  EXPECT_EQ(std::memcmp(&with, &without, sizeof with), 0);
}

// The scanner reads only the text it is given, not up to a terminator.
TEST(Scanner, ReadsNoFurtherThanTheText) {
  const char text[] = "1 2 3 45";
  DotPoint dot{};
  EXPECT_EQ(scan_dot_line(std::string_view(text, 7), dot), LINE_DOT);
  EXPECT_EQ(dot.radius, 4.0);
  EXPECT_EQ(scan_dot_line(std::string_view(text, 0), dot), LINE_BLANK);
}

double scanned_x(const std::string& text) {
  DotPoint dot{};
  scan_dot_line(text + " 0 0 0", dot);
  return dot.x;
}

// Texts of the characters a checked line can hold convert exactly as atof converts
// them, sign of zero and last bit included.
TEST(Scanner, ConvertsAsAtofDoes) {
  const char* const texts[] = {
      "0", "-0", "00", "-0.0", ".", "-", "-.", ".-", "--", "--5", "5-", "1-2", "1.", "-1.",
      ".5", "-.5", "1.5.2", "0.1", "0.3", "2.675", "1.0000000000000002", "9007199254740993",
      "0.1000000000000000055511151231257827021181583404541015625",
      "123456789012345678901234567890123456789012345678901234567890123456789012345678",
      ".00000000000000000000000000000000000000000000000000000000000000000000000000000001",
      "-99999999999999999999999999999999999999999999999999999999999999999999999999999999",
      "179769313486231570000000000000000000000000000000000000000000000000000000000000.5",
      "4.9406564584124654", "0.30000000000000004440892098500626161694526672363281249",
      "0.30000000000000004440892098500626161694526672363281251",
      // Exponents do not pass the checks, but convert as atof converts them too.
      "1e3", "1E3", "-2.5e-3", "1e", "1e-", "e5", "-e5", ".e1", "1e400", "-1e400", "1e-400",
      "-1e-400", "4e-320", "2.4703282292062328e-324", "2.4703282292062327e-324",
      "1.7976931348623158e308", "1.7976931348623159e308", "0.00001e-320", "1000e306",
  };
  for (const char* text : texts) expect_bitwise(scanned_x(text), std::atof(text), text);
}

TEST(Scanner, ConvertsRandomTextsAsAtofDoes) {
  std::mt19937 rng(7);
  const char alphabet[] = "0123456789.-00000001119";
  for (int i = 0; i < 100000; ++i) {
    std::string text(1 + rng() % 24, ' ');
    for (char& c : text) c = alphabet[rng() % (sizeof alphabet - 1)];
    expect_bitwise(scanned_x(text), std::atof(text.c_str()), text);
  }
}

TEST(Scanner, AllocatesNothing) {
  const std::string long_line = "1.25 -2 3.5 " + std::string(80, '7') + " extra values\n";
  DotPoint dot{};
  const uint64_t before = testing::allocation_count();
  for (int i = 0; i < 1000; ++i) {
    scan_dot_line(long_line, dot);
    scan_dot_line("; comment\n", dot);
    scan_dot_line("  \n", dot);
  }
  EXPECT_EQ(testing::allocation_count(), before);
}

// A usual line is one the generation pass need not check again: every such line
// must pass the checks, and the usual form must be common.
TEST(Scanner, UsualLinesPassTheChecks) {
  using namespace std::string_literals;  // so that a NUL byte stays in its line
  const std::pair<std::string, bool> cases[] = {
      {"1 2 3 4\n", true},       {"-1.5 .25 3. 0\r\n", true}, {"\t1 2 3 4  \t\n", true},
      {"1 2 3 4", true},          {"1 2 3 4 5\n", false},      {"1 2 3 4 x\n", false},
      {"1 2 3\n", false},        {"1.2.3 0 0 1\n", false},    {"1 2 3 4\0\n"s, false},
      {"1e5 0 0 1\n", false},    {"--1 0 0 1\n", false},      {"1234567890123456 0 0 1\n", false},
  };
  for (const auto& [line, usual] : cases) {
    DotPoint dot;
    bool got = !usual;
    scan_dot_line(line, dot, &got);
    EXPECT_EQ(got, usual) << line;
  }
  std::mt19937 rng(11);
  const char kAlphabet[] = "0123456789.-  \t;x+e";
  for (int i = 0; i < 100000; ++i) {
    std::string line;
    const int n = int(rng() % 24);
    for (int k = 0; k < n; ++k) line += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    line += '\n';
    DotPoint dot;
    bool usual = false;
    if (scan_dot_line(line, dot, &usual) == LINE_DOT && usual) {
      RunSettings plain, exponents;
      exponents.exponents = true;
      ASSERT_TRUE(dot_line_passes(line, plain)) << line;
      ASSERT_TRUE(dot_line_passes(line, exponents)) << line;
    }
  }
}

}  // namespace
}  // namespace zerb
