// Tests of the line reader: pieces as a fixed-buffer line read gives them, positions,
// the longest-line measurement, and read errors.
#include "input/line_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "process_util.h"
#include "common/report.h"

namespace zerb {
namespace {

using testing::DotFile;
using testing::TempDir;
using testing::write_file;

// The texts that reads of `line_size` - 1 bytes give, to the end of the reader.
std::vector<std::string> pieces(LineReader& reader, int64_t line_size) {
  std::vector<std::string> out;
  std::string_view line;
  while (reader.read_line(line_size, line)) out.emplace_back(line);
  return out;
}

struct PieceCase {
  std::string text;
  int64_t line_size;
  std::vector<std::string> pieces;
};

const PieceCase kPieceCases[] = {
    {"", 10, {}},
    {"\n", 10, {"\n"}},
    {"\n\n\n", 2, {"\n", "\n", "\n"}},
    {"abc\ndef", 10, {"abc\n", "def"}},
    {"abc\ndef\n", 5, {"abc\n", "def\n"}},
    // A line longer than the buffer comes in pieces, the line feed last.
    {"abcdef\n", 4, {"abc", "def", "\n"}},
    {"abcdefg", 4, {"abc", "def", "g"}},
    {"ab\ncdefgh\ni", 4, {"ab\n", "cde", "fgh", "\n", "i"}},
    {"abc", 2, {"a", "b", "c"}},
    // The text of a piece ends at its first NUL; the rest of the piece is used up.
    {std::string("ab\0cd\nef\n", 9), 10, {"ab", "ef\n"}},
    {std::string("\0\0\n", 3), 10, {""}},
    {std::string("abc\0def\nx", 9), 5, {"abc", "def\n", "x"}},
    {"1 2 3 4\r\n", 20, {"1 2 3 4\r\n"}},
    {"\x80\xff\n\x01", 20, {"\x80\xff\n", "\x01"}},
};

// Every case through a reader of text in memory and through file readers whose
// blocks are smaller than, equal to and larger than the lines.
TEST(LineReader, ReadsPiecesAsAFixedBufferWould) {
  for (const PieceCase& c : kPieceCases) {
    LineReader memory(c.text);
    EXPECT_EQ(pieces(memory, c.line_size), c.pieces) << c.text;
    for (size_t block : {1, 2, 3, 7, 1 << 20}) {
      DotFile file(c.text);
      LineReader reader(file.fd(), block);
      EXPECT_EQ(pieces(reader, c.line_size), c.pieces) << c.text << " in blocks of " << block;
    }
  }
}

struct MeasureCase {
  std::string text;
  int64_t line_size;
};

TEST(LineReader, MeasuresTheLongestLine) {
  const MeasureCase cases[] = {
      {"", 2},
      {"\n", 2},
      {"abc\n", 5},
      {"a\nbcd\nef\n", 5},
      // The last line counts also without a line feed.
      {"abc", 5},
      {"a\nbcdef", 7},
      {"abcdef\nab", 8},
      // A NUL byte ends a line for the measurement; a carriage return counts.
      {std::string("abcd\0ef\n", 8), 6},
      {std::string("ab\0cdef\n", 8), 6},
      {std::string("\0\0\0", 3), 2},
      {"ab\r\n", 5},
      {"\x80\xff\xfe\n", 5},
  };
  for (const MeasureCase& c : cases) {
    LineReader memory(c.text);
    EXPECT_EQ(memory.measure_longest_line(), c.line_size) << c.text;
    for (size_t block : {1, 3, 1 << 20}) {
      DotFile file(c.text);
      LineReader reader(file.fd(), block);
      EXPECT_EQ(reader.measure_longest_line(), c.line_size) << c.text << " in blocks of " << block;
    }
  }
}

// With the measured size every line, the last one too, comes in one piece.
TEST(LineReader, MeasuredSizeReadsEveryLineWhole) {
  const std::string text = "1 2 3 4\n" + std::string(5000, '5') + "\n6 7\n" +
                           std::string(9000, '8');
  DotFile file(text);
  LineReader reader(file.fd(), 4096);
  const int64_t line_size = reader.measure_longest_line();
  EXPECT_EQ(line_size, 9002);
  EXPECT_EQ(pieces(reader, line_size),
            (std::vector<std::string>{"1 2 3 4\n", std::string(5000, '5') + "\n", "6 7\n",
                                      std::string(9000, '8')}));
}

// The checks and the generation read one descriptor at once, each at its own place.
TEST(LineReader, ReadersSharingADescriptorKeepTheirOwnPlaces) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += std::to_string(i) + " 0 0 1\n";
  DotFile file(text);
  LineReader first(file.fd(), 64), second(file.fd(), 64);
  std::vector<std::string> lines;
  std::vector<uint64_t> starts;
  std::string_view line;
  while (first.read_line(100, line)) {
    lines.emplace_back(line);
    starts.push_back(first.last_start());
    // The second one goes back to the line half way, wherever the first one is.
    const size_t back = lines.size() / 2;
    second.seek(starts[back]);
    ASSERT_TRUE(second.read_line(100, line));
    ASSERT_EQ(line, lines[back]);
  }
  EXPECT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines.back(), "499 0 0 1\n");
}

TEST(LineReader, MeasurementLeavesTheReaderRewound) {
  DotFile file("first\nsecond\n");
  LineReader reader(file.fd(), 4);
  std::string_view line;
  ASSERT_TRUE(reader.read_line(100, line));
  EXPECT_EQ(reader.measure_longest_line(), 8);
  EXPECT_EQ(reader.tell(), 0u);
  ASSERT_TRUE(reader.read_line(100, line));
  EXPECT_EQ(line, "first\n");
  // And again once the whole file has been read.
  while (reader.read_line(100, line)) {
  }
  EXPECT_EQ(reader.measure_longest_line(), 8);
  ASSERT_TRUE(reader.read_line(100, line));
  EXPECT_EQ(line, "first\n");
}

// Going back to a saved position gives the same pieces again, whether the position
// is still in the buffer or the file has to be read anew.
// NUL bytes far into a large buffer, in lines that start before them at every
// distance: what one line's search learnt must not hide them from the next.
TEST(LineReader, FindsNulBytesAnywhereInTheBuffer) {
  for (size_t at = 4000; at < 4200; at += 3) {
    std::string text;
    while (text.size() + 40 < at) text += std::string(39, 'a') + "\n";
    text += std::string(at - text.size(), 'b') + std::string(1, '\0') + "c\nlast\n";
    std::vector<std::string> expected;
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start) + 1;
      const std::string line = text.substr(start, end - start);
      expected.push_back(line.substr(0, line.find('\0')));
      start = end;
    }
    DotFile file(text);
    LineReader reader(file.fd());
    EXPECT_EQ(pieces(reader, 100), expected) << "NUL at " << at;
  }
}

TEST(LineReader, TellAndSeekRoundTrip) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += std::to_string(i) + std::string(i % 17, ' ');
    if (i % 5 == 0) text += std::string(1, '\0') + "x";  // pieces end at a NUL byte
    text += "\n";
  }
  text += "last";
  for (size_t block : {1, 5, 64, 1 << 20}) {
    DotFile file(text);
    LineReader reader(file.fd(), block);
    std::vector<uint64_t> offsets;
    std::vector<std::string> lines;
    std::string_view line;
    for (;;) {
      offsets.push_back(reader.tell());
      if (!reader.read_line(12, line)) break;
      lines.emplace_back(line);
    }
    EXPECT_EQ(offsets.back(), text.size());
    std::mt19937 rng(3);
    for (int k = 0; k < 500; ++k) {
      const size_t i = rng() % lines.size();
      reader.seek(offsets[i]);
      ASSERT_TRUE(reader.read_line(12, line));
      EXPECT_EQ(line, lines[i]) << "block " << block << " line " << i;
      EXPECT_EQ(reader.tell(), offsets[i + 1]);
      if (k % 7 == 0 && i + 1 < lines.size()) {  // a short look ahead, then back
        ASSERT_TRUE(reader.read_line(12, line));
        reader.seek(offsets[i]);
        ASSERT_TRUE(reader.read_line(12, line));
        EXPECT_EQ(line, lines[i]);
      }
    }
    reader.seek(offsets.back());
    EXPECT_FALSE(reader.read_line(12, line));
    reader.rewind();
    ASSERT_TRUE(reader.read_line(12, line));
    EXPECT_EQ(line, lines[0]);
  }
}

TEST(LineReader, ReserveKeepsThePlace) {
  DotFile file("ab\ncdefghij\nk");
  LineReader reader(file.fd(), 2);
  std::string_view line;
  ASSERT_TRUE(reader.read_line(4, line));
  reader.reserve(1 << 16);
  EXPECT_EQ(pieces(reader, 20), (std::vector<std::string>{"cdefghij\n", "k"}));
}

// A folder opens but cannot be read; neither can a position past the end of text.
TEST(LineReader, ReadErrorsThrow) {
  TempDir dir;
  const int fd = open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    LineReader reader(fd);
    EXPECT_THROW(reader.measure_longest_line(), InputReadError);
    std::string_view line;
    EXPECT_THROW(reader.read_line(10, line), InputReadError);
  }
  close(fd);
  LineReader bad_reader(-1);
  EXPECT_THROW(bad_reader.seek(5), InputReadError);
}

// A line of 10 MB, held whole, and a million blank lines are read and measured
// quickly.
TEST(LineReader, LargeFiles) {
  const std::string long_line = "1 2 3 4 " + std::string(10 << 20, '5') + "\n";
  const std::string blank_lines(1000000, '\n');
  for (const std::string* text : {&long_line, &blank_lines}) {
    DotFile file(*text);
    const auto start = std::chrono::steady_clock::now();
    LineReader reader(file.fd(), size_t{1} << 20, SIZE_MAX);
    const int64_t line_size = reader.measure_longest_line();
    reader.reserve(line_size);
    std::string_view line;
    size_t count = 0;
    size_t bytes = 0;
    while (reader.read_line(line_size, line)) {
      ++count;
      bytes += line.size();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(bytes, text->size());
    EXPECT_EQ(count, text == &long_line ? 1u : 1000000u);
    EXPECT_LT(seconds, 5.0);  // linear time, with room for the sanitizers
  }
}

// A piece longer than the reader holds ends where the whole piece would, and its
// short form keeps the places of its bytes in the file.
TEST(LineReader, ShortFormsEndWherePiecesEnd) {
  const std::string texts[] = {"   12  -3.5\t7 8 9 x\nnext\n", "abcdefgh\n\n  \n;x\n",
                               std::string("1 2\0 3 4 5\n6", 13), "1 2 3 4 5 6 7 8"};
  for (const std::string& text : texts) {
    DotFile file(text);
    for (int64_t line_size : {3, 6, 100}) {
      LineReader whole(text);
      LineReader cut(text, 2);
      ASSERT_EQ(lseek(file.fd(), 0, SEEK_SET), 0);
      LineReader cut_file(file.fd(), 2, 2);
      std::string_view a, b, c;
      while (whole.read_line(line_size, a)) {
        ASSERT_TRUE(cut.read_line(line_size, b));
        ASSERT_TRUE(cut_file.read_line(line_size, c));
        EXPECT_EQ(b, c);
        EXPECT_EQ(cut.tell(), whole.tell());
        EXPECT_EQ(cut_file.tell(), whole.tell());
        EXPECT_EQ(cut.last_ended_line(), whole.last_ended_line());
        EXPECT_EQ(cut.last_start(), whole.last_start());
      }
      EXPECT_FALSE(cut.read_line(line_size, b));
      EXPECT_FALSE(cut_file.read_line(line_size, c));
    }
  }
  LineReader reader(texts[0], 4);
  std::string_view line;
  ASSERT_TRUE(reader.read_line(100, line));
  EXPECT_EQ(line, "12 -3.5 7 8x");
  EXPECT_EQ(reader.offset_of(0), 3u);             // "12"
  EXPECT_EQ(reader.offset_of(2), 5u);             // the end of "12"
  EXPECT_EQ(reader.offset_of(3), 7u);             // "-3.5"
  EXPECT_EQ(reader.offset_of(line.size() - 1), 18u);  // "x"
  EXPECT_TRUE(reader.last_ended_line());
  char bytes[4];
  EXPECT_EQ(reader.read_at(20, bytes, 4), 4u);
  EXPECT_EQ(std::string(bytes, 4), "next");
}

// A carriage return that a byte other than a line feed follows within a read is
// found wherever it stands: in a held read, past the first search's few kilobytes,
// and in a read given in its short form; one before a line feed, or last, is none.
TEST(LineReader, FindsCarriageReturnsThatEndNoLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<bool> lone;  // read by read, whole lines
  };
  std::string far(6000, ' ');  // past one search
  std::string long_cr;          // past a short form's bound
  for (int i = 0; i < 300; ++i) long_cr += std::to_string(i) + " 0 0 1\r";
  const Case cases[] = {
      {"line feeds", "0 0 0 1\n1 0 0 1\n", {false, false}},
      {"CRLF", "0 0 0 1\r\n1 0 0 1\r\n", {false, false}},
      {"CR alone", "0 0 0 1\r1 0 0 1\r", {true}},
      {"one CR line among others", "a\r\nb\rc\nd\r", {false, true, false}},
      {"CR then CR", "\r\r\n", {true}},
      {"far into the line", "x\n" + far + "\ry\n" + far + "\r\n", {false, true, false}},
      {"a long CR-only line", long_cr, {true}},
      {"a long CRLF line", long_cr.substr(0, long_cr.size() - 1) + "\n", {true}},
      {"a long line ending in CRLF", far + "1\r\n", {false}},
  };
  for (const Case& c : cases) {
    DotFile file(c.text);
    for (const size_t held : {size_t{64}, SIZE_MAX}) {
      LineReader memory(c.text, held);
      ASSERT_EQ(lseek(file.fd(), 0, SEEK_SET), 0);
      LineReader from_file(file.fd(), 16, held == SIZE_MAX ? kMaxHeldRead : held);
      for (LineReader* reader : {&memory, &from_file}) {
        std::vector<bool> lone;
        std::string_view line;
        while (reader->read_line(INT64_MAX, line)) {
          lone.push_back(reader->last_has_lone_carriage_return());
        }
        EXPECT_EQ(lone, c.lone) << c.name << ", held " << held;
      }
    }
  }
}

}  // namespace
}  // namespace zerb
