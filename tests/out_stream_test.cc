// Tests of the buffered sink: blanks and in-place writes at and across buffer edges.
#include "writers/out_stream.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace zerb
