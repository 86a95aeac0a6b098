// Tests of the buffered sink: blanks and in-place writes at and across buffer edges,
// and a regular file written by the stream's thread.
#include "common/out_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "process_util.h"

namespace zerb {
namespace {

// Small buffers put every edge of the fast paths within reach.
TEST(OutStream, BlanksOfEveryLengthAtEveryFill) {
  for (size_t capacity : {8u, 33u, 64u, 65u, 100u, 1024u}) {
    for (size_t before = 0; before < 70; ++before) {
      for (size_t n : {0u, 1u, 5u, 31u, 32u, 33u, 36u, 63u, 64u, 65u, 100u}) {
        std::string s;
        {
          OutStream out(&s, capacity);
          out.write(std::string(before, 'x'));
          out.blanks(n);
          out.put('|');
        }
        EXPECT_EQ(s, std::string(before, 'x') + std::string(n, ' ') + "|")
            << capacity << " " << before << " " << n;
      }
    }
  }
}

TEST(OutStream, ReserveLargerThanTheBuffer) {
  std::string s;
  {
    OutStream out(&s, 4);
    out.write("ab");
    char* p = out.reserve(10);
    for (int i = 0; i < 10; ++i) p[i] = static_cast<char>('0' + i);
    out.commit(7);
    out.write("cd");
  }
  EXPECT_EQ(s, "ab0123456cd");
}

// Every kind of write, many blocks of it.
void write_mix(OutStream& out) {
  for (int64_t i = 0; i < 3000; ++i) {
    out.write("sphere { < ");
    out.integer(i * 7919 - 10000);
    out.put(' ');
    out.blanks(static_cast<size_t>(i % 70));
    const char line[16] = "0123456789abcde";
    out.write_prefix(line, static_cast<size_t>(i % 16));
    if (i % 500 == 0) {
      char* p = out.reserve(300);  // more than the smaller blocks hold
      for (int k = 0; k < 300; ++k) p[k] = static_cast<char>('a' + k % 26);
      out.commit(300);
    }
    out.write(" >\n");
  }
}

std::string written_to_string(size_t capacity) {
  std::string s;
  {
    OutStream out(&s, capacity);
    write_mix(out);
  }
  return s;
}

// Work done again after it failed part way writes the same text from where it
// began: what the target took of the first try is not given again, whether it is
// still in the buffer, was handed over in blocks, or went through whole.
TEST(OutStream, RepeatedTextIsTakenOnce) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += std::to_string(i * 7919) + (i % 9 == 0 ? "\n" : " ");
  const auto write_all = [&](OutStream& out, size_t upto, int way) {
    for (size_t at = 0; at < upto;) {
      const size_t n = std::min<size_t>(upto - at, 1 + at % 37);
      const std::string_view piece(text.data() + at, n);
      if (way == 0) out.write(piece);
      if (way == 1) out.write_through(piece);
      if (way == 2) {
        std::unique_ptr<char[]> block(new char[n]);
        std::memcpy(block.get(), piece.data(), n);
        size_t cap = n;
        out.write_block(block, cap, n);
      }
      at += n;
    }
  };
  for (size_t capacity : {5u, 64u, 1000u, 1u << 16}) {
    for (size_t first_try : {size_t{0}, size_t{1}, size_t{63}, size_t{1500}, text.size()}) {
      for (int way = 0; way < 3; ++way) {
        std::string s = "head:";
        {
          OutStream out(&s, capacity);
          out.write("begun;");
          write_all(out, first_try, way);
          out.repeat_last(first_try);
          EXPECT_EQ(out.size(), 6u);
          write_all(out, text.size(), (way + 1) % 3);
          EXPECT_EQ(out.size(), 6u + text.size());
          out.flush();
        }
        EXPECT_TRUE(s == "head:begun;" + text)
            << "capacity " << capacity << ", first try " << first_try << ", way " << way;
      }
    }
  }
}

// A regular file gets the writing thread once a block is full: the same bytes in
// the same order, at block sizes from a few bytes to more than the whole text.
TEST(OutStream, RegularFileHoldsExactlyWhatWasWritten) {
  testing::TempDir dir;
  // More than the largest block, so that every size hands full blocks over.
  const std::string bulk((1 << 20) + 1, 'z');
  const std::string expected = written_to_string(1 << 16) + bulk;
  for (size_t capacity : {16u, 100u, 4096u, 1u << 20}) {
    const std::string path = dir.file("out.txt");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
      OutStream out(file_target(fd), capacity);
      write_mix(out);
      out.write(bulk);
      out.write("end");
      out.flush();  // all of it in the file before the stream is gone
      EXPECT_EQ(testing::read_file(path), expected + "end") << capacity;
      out.write("+");
      EXPECT_FALSE(out.failed());
    }
    close(fd);
    EXPECT_EQ(testing::read_file(path), expected + "end+") << capacity;
  }
}

// Writes that fail, before and after the thread has started: failed() says so
// after a flush, and the stream still ends.
TEST(OutStream, FailedWriteIsReportedAfterFlush) {
  testing::TempDir dir;
  const std::string path = dir.file("read_only.txt");
  testing::write_file(path, "old");
  const std::vector<std::function<void(OutStream&)>> writes = {
      [](OutStream& out) { out.write("short"); },
      [](OutStream& out) { write_mix(out); },
  };
  for (size_t i = 0; i < writes.size(); ++i) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // every write fails
    ASSERT_GE(fd, 0);
    {
      OutStream out(file_target(fd), 256);
      writes[i](out);
      out.flush();
      EXPECT_TRUE(out.failed()) << i;
      write_mix(out);  // dropped, and no wait for a thread that gave up
    }
    close(fd);
  }
  EXPECT_EQ(testing::read_file(path), "old");
}

}  // namespace
}  // namespace zerb
