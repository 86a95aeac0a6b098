// Tests of the line reader's measurement of the longest line.
#include "input/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace zerb {
namespace {

struct MeasureCase {
  std::string text;
  int64_t size;  // longest line + 2
};

TEST(MeasureLongestLine, LineFeedsNulBytesAndTheLastLine) {
  using namespace std::string_literals;
  const MeasureCase cases[] = {
      {"", 2},
      {"abc\n", 5},
      {"a\nabcd\nab\n", 6},
      {"ab\nabcdef", 8},          // the last line has no line feed
      {"abcdef\0xy\n"s, 8},       // a NUL byte ends a line too
      {"ab\0abcdefg\n"s, 9},
      {"\n\n\n", 2},
  };
  for (const MeasureCase& c : cases) {
    LineReader reader(c.text);
    EXPECT_EQ(reader.measure_longest_line(), c.size) << c.text;
  }
}

// A file read in several blocks: lines cross the block edges, and a NUL byte in a
// later block counts as a line end there.
TEST(MeasureLongestLine, AcrossBlocks) {
  char name[] = "/tmp/zerb_line_reader_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "12.5 -3.25 0.125 1\n";  // 19 bytes a line
  text += std::string(70000, 'x') + "\n";                        // crosses a block edge
  text += std::string(1500000, '7');
  text[text.size() - 600000] = '\0';                             // splits the last line
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  LineReader reader(fd);
  EXPECT_EQ(reader.measure_longest_line(), 900000 + 2);
  EXPECT_EQ(reader.tell(), 0u);
  close(fd);
  std::remove(name);
}

}  // namespace
}  // namespace zerb
