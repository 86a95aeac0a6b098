// Tests of the line rules shared by the checks, the scanner and the generation pass.
#include "input/dot_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zerb {
namespace {

// Table tests of the two steps of reading a dot line: finding what kind of line it is, and taking
// one value apart. The first index skips leading whitespace and equals the line's length when
// nothing else is there, as 4 for four blanks. A semicolon makes a comment only as the first
// character after them.
TEST(DotLine, KindAndFirstCharacter) {
  const struct {
    std::string line;
    LineKind kind;
    size_t first;
  } cases[] = {
      {"", LINE_BLANK, 0},         {" \t\r\n", LINE_BLANK, 4},      {"\v\f", LINE_BLANK, 2},
      {";", LINE_COMMENT, 0},      {"  ; 1 2 3 4", LINE_COMMENT, 2}, {"1 2 3 4;", LINE_DOT, 0},
      {"\t x", LINE_DOT, 2},       {"\x80", LINE_DOT, 0},
  };
  for (const auto& c : cases) {
    const LineStart start = classify_line(c.line);
    EXPECT_EQ(start.kind, c.kind) << c.line;
    EXPECT_EQ(start.first, c.first) << c.line;
  }
}

// Digits are gathered without the point, so -1.25 gives 125 with 2 decimals. A lone minus is
// accepted with a digit count of 0, and empty text ends where it begins.
TEST(DotLine, PlainForm) {
  const struct {
    std::string text;
    ptrdiff_t size;  // of the value; -1 for another form
    bool negative;
    uint64_t digits;
    ptrdiff_t digit_count, decimals;
  } cases[] = {
      {"12 3", 2, false, 12, 2, 0},     {"-1.25", 5, true, 125, 3, 2},
      {".5\t", 2, false, 5, 1, 1},      {"7.", 2, false, 7, 1, 0},
      {"-", 1, true, 0, 0, 0},          {"-.", 2, true, 0, 0, 0},
      {"1e5", -1, false, 0, 0, 0},      {"--1", -1, false, 0, 0, 0},
      {"1.2.3", -1, false, 0, 0, 0},    {"+1", -1, false, 0, 0, 0},
      {"5-", -1, false, 0, 0, 0},       {"", 0, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const char* begin = c.text.data();
    const PlainValue v = read_plain_form(begin, begin + c.text.size());
    // Other forms are told by a null end alone; the row's remaining columns are not compared.
    if (c.size < 0) {
      EXPECT_EQ(v.end, nullptr) << c.text;
      continue;
    }
    // Stops the test here, as the subtraction below needs a real end.
    ASSERT_NE(v.end, nullptr) << c.text;
    EXPECT_EQ(v.end - begin, c.size) << c.text;
    EXPECT_EQ(v.negative, c.negative) << c.text;
    EXPECT_EQ(v.digits, c.digits) << c.text;
    EXPECT_EQ(v.digit_count, c.digit_count) << c.text;
    EXPECT_EQ(v.decimals, c.decimals) << c.text;
  }
}

}  // namespace
}  // namespace zerb
