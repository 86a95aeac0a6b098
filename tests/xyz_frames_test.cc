// The frames of an XYZ file: what a frame holds, where it breaks, the forms of its
// lines that are read and the faults, each at its line and column.
#include "input/xyz_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_util.h"

namespace zerb {
namespace {

// The frames of `text`: each as its pieces' sizes.
std::vector<std::vector<size_t>> pieces_of(const std::string& text, double cutoff) {
  testing::DotFile file(text);
  XyzFrames frames(file.fd());
  std::vector<std::vector<size_t>> out;
  BeadChains frame;
  while (frames.next(cutoff, frame)) {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < frame.piece_starts.size(); ++i) {
      const size_t end =
          i + 1 < frame.piece_starts.size() ? frame.piece_starts[i + 1] : frame.beads.size();
      sizes.push_back(end - frame.piece_starts[i]);
    }
    out.push_back(sizes);
  }
  return out;
}

TEST(XyzFrames, FramesAndTheirBreaks) {
  using Frames = std::vector<std::vector<size_t>>;
  struct Case {
    std::string text;
    double cutoff;
    Frames expected;
  };
  const Case cases[] = {
      {"3\n\nC 0 0 0\nC 1 0 0\nC 5 0 0\n", 0.0, Frames{{3}}},
      // Further apart than the cutoff breaks; exactly at it does not.
      {"3\n\nC 0 0 0\nC 1 0 0\nC 5 0 0\n", 1.0, Frames{{2, 1}}},
      {"3\n\nC 0 0 0\nC 3 0 0\nC 6 0 0\n", 1.0, Frames{{1, 1, 1}}},
      // Line ends of either kind, columns beyond z, exponents, a last line without its
      // end, blank lines before a frame and at the end of the file.
      {"2\r\ncomment 1 2 3\r\nO 0 0 0 0.1 0.2 0.3\r\nH 1e-1 0 0\r\n\n\n1\nt=2\nH 0 0 0", 0.5,
       Frames{{2}, {1}}},
      {"1\nx\nAr 1 2 3\n\n\n", 0.0, Frames{{1}}},
      {"2\nx\nAr +1 .5 -3E+1\nAr 1 0.5 -30\n", 0.1, Frames{{2}}},
      {"", 0.0, Frames{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pieces_of(c.text, c.cutoff), c.expected) << c.text;
  }
}

TEST(XyzFrames, EachPieceIsAChainOfItsOwn) {
  testing::DotFile file("4\n\nC 0 0 0\nC 5 0 0\nC 6 0 0\nC 9 0 0\n");
  XyzFrames frames(file.fd());
  BeadChains frame;
  ASSERT_TRUE(frames.next(1.5, frame));
  std::vector<uint32_t> chains;
  for (const Bead& b : frame.beads) chains.push_back(b.chain);
  EXPECT_EQ(chains, (std::vector<uint32_t>{0, 1, 1, 2}));
}

TEST(XyzFrames, FaultsNameTheirLineAndColumn) {
  struct Case {
    std::string text;
    uint64_t line, column;
    std::string what;
  };
  const std::string long_line(5000, 'C');
  const Case cases[] = {
      {"x\n", 1, 1, "atom count"},
      {"  0\n\n", 1, 3, "atom count"},
      {"2 atoms\n\n", 1, 1, "atom count"},
      {"-1\n", 1, 1, "atom count"},
      {"10000001\n", 1, 1, "atom count"},
      {"1\n", 1, 1, "before its comment line"},
      {"1\n\nC 0 0 0\n2\nc\nC 0 0 0\n", 6, 1, "ends after 1 of its 2 atoms"},
      {"1\n\n\n", 3, 1, "atom line is missing"},
      {"1\n\nC 0 0\n", 3, 6, "z value is missing"},
      {"1\n\nC 0 a 0\n", 3, 5, "the y value 'a'"},
      {"1\n\nC inf 0 0\n", 3, 3, "the x value 'inf'"},
      {"1\n\nC 0 0 2e81\n", 3, 7, "the z value '2e81'"},
      {"1\n\nC 0 0 1,5\n", 3, 7, "the z value '1,5'"},
      {"1\n\nC 0 +-1 0\n", 3, 5, "the y value '+-1'"},
      {"1\n\nC 0 0 +\n", 3, 7, "the z value '+'"},
      {"1\n" + long_line + "\n", 2, 4097, "longer than 4096"},
  };
  for (const Case& c : cases) {
    testing::DotFile file(c.text);
    XyzFrames frames(file.fd());
    BeadChains frame;
    try {
      while (frames.next(0.0, frame)) {
      }
      ADD_FAILURE() << "no fault in " << c.text;
    } catch (const XyzFault& f) {
      EXPECT_EQ(f.line, c.line) << c.text;
      EXPECT_EQ(f.column, c.column) << c.text;
      EXPECT_NE(f.what.find(c.what), std::string::npos) << c.text << ": " << f.what;
      EXPECT_LE(f.text.size(), 200u);
    }
  }
}

}  // namespace
}  // namespace zerb
