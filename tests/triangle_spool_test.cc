// Tests of the packed triangle spool: what comes back is what went in, across the
// reads it is taken back in and at the extremes of 32-bit indices.
#include "writers/triangle_spool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zerb {
namespace {

struct Tri {
  uint32_t a, b, c;
};

std::vector<Tri> replayed(TriangleSpool& spool, size_t out_capacity) {
  std::string text;
  {
    OutStream out(&text, out_capacity);
    out.write("head");
    spool.append_to(out, 13, [](char* at, uint32_t a, uint32_t b, uint32_t c) {
      *at++ = 3;
      for (uint32_t v : {a, b, c}) {
        std::memcpy(at, &v, 4);
        at += 4;
      }
      return at;
    });
  }
  EXPECT_EQ(text.substr(0, 4), "head");
  EXPECT_EQ((text.size() - 4) % 13, 0u);
  std::vector<Tri> got;
  for (size_t at = 4; at + 13 <= text.size(); at += 13) {
    EXPECT_EQ(text[at], 3);
    Tri t;
    std::memcpy(&t.a, &text[at + 1], 4);
    std::memcpy(&t.b, &text[at + 5], 4);
    std::memcpy(&t.c, &text[at + 9], 4);
    got.push_back(t);
  }
  return got;
}

void expect_round_trip(const std::vector<Tri>& in, size_t out_capacity) {
  TriangleSpool spool;
  for (const Tri& t : in) spool.add(t.a, t.b, t.c);
  EXPECT_EQ(spool.count(), in.size());
  const std::vector<Tri> got = replayed(spool, out_capacity);
  ASSERT_EQ(got.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_TRUE(got[i].a == in[i].a && got[i].b == in[i].b && got[i].c == in[i].c) << i;
  }
}

TEST(TriangleSpool, NoneGivesNothing) { expect_round_trip({}, 64); }

TEST(TriangleSpool, ExtremesOfTheIndicesAndJumpsBothWays) {
  const uint32_t top = UINT32_MAX;
  expect_round_trip({{0, 1, 2},
                     {top, 0, top - 1},
                     {0, top, 5},
                     {127, 63, 191},
                     {64, 0, 128},
                     {top, top, top},
                     {1u << 31, 0, top},
                     {7, 8, 9}},
                    64);
}

// Bands of small differences pack into three bytes each, with a long jump now and
// then: many reads of the spool, and triangles cut by their ends, at every phase.
TEST(TriangleSpool, ManyTrianglesAcrossReadsAndBufferEdges) {
  std::vector<Tri> in;
  uint32_t base = 0;
  for (int i = 0; i < 400000; ++i) {
    const uint32_t k = static_cast<uint32_t>(i % 24);
    if (i % 997 == 0) base += 1u << 20;
    in.push_back({base + k, base + k + 1, base + k + 25});
    in.push_back({base + k, base + k + 25, base + k + 24});
    if (i % 24 == 23) base += 24;
  }
  for (size_t capacity : {size_t{13}, size_t{4099}, size_t{1} << 16}) expect_round_trip(in, capacity);
}

// Runs packed elsewhere (a mesh's parts), each added as its first triangle and the
// rest packed from it, come back as the triangles added one by one.
TEST(TriangleSpool, RunsPackedElsewhereComeBackInOrder) {
  const uint32_t top = UINT32_MAX;
  const std::vector<Tri> in = {{0, 1, 2},     {top, 0, top - 1}, {0, top, 5},   {127, 63, 191},
                               {64, 0, 128},  {top, top, top},   {1u << 31, 0, top},
                               {7, 8, 9},     {8, 9, 33},        {9, 33, 32},   {2, 1, 0}};
  for (const size_t run : {size_t{1}, size_t{2}, size_t{4}, in.size()}) {
    TriangleSpool spool;
    for (size_t from = 0; from < in.size(); from += run) {
      const size_t to = std::min(in.size(), from + run);
      spool.add(in[from].a, in[from].b, in[from].c);
      std::string packed(kPackedTriangleMax * run, '\0');
      char* at = packed.data();
      for (size_t i = from + 1; i < to; ++i) {
        const int64_t a = in[i].a;
        at = pack_triangle(at, a - int64_t{in[i - 1].a}, int64_t{in[i].b} - a,
                           int64_t{in[i].c} - a);
      }
      packed.resize(static_cast<size_t>(at - packed.data()));
      spool.add_packed(packed, to - from - 1, in[to - 1].a);
    }
    ASSERT_EQ(spool.count(), in.size());
    const std::vector<Tri> got = replayed(spool, 64);
    ASSERT_EQ(got.size(), in.size()) << run;
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_TRUE(got[i].a == in[i].a && got[i].b == in[i].b && got[i].c == in[i].c)
          << run << " " << i;
    }
  }
}

}  // namespace
}  // namespace zerb
