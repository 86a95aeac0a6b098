// The frames of an XYZ file (a trajectory): each an atom count line, a comment
// line and one "element x y z" line an atom, read one frame at a time.
#ifndef ZERB_INPUT_XYZ_FRAMES_H_
#define ZERB_INPUT_XYZ_FRAMES_H_

#include <cstdint>
#include <string>

#include "input/bead_chains.h"

namespace zerb {

// A faulty line: where it is (counted from 1) and what is wrong with it.
struct XyzFault {
  uint64_t line = 0;
  uint64_t column = 0;
  std::string what;
  std::string text;  // the line as read, up to 200 bytes
};

// The most atoms a frame may hold, and the longest line read.
inline constexpr uint64_t kMostFrameAtoms = 10'000'000;
inline constexpr size_t kLongestXyzLine = 4096;

// Reads the file open as `fd` from its start, by offset (the descriptor's own
// offset is left alone), so that a second reader can read it again.
class XyzFrames {
 public:
  explicit XyzFrames(int fd) : fd_(fd) {}

  // The next frame, its atoms one chain in file order, broken where consecutive
  // atoms are further apart than `bond_cutoff` (0: never), each piece a chain of its
  // own for --color chain. False at the end of the file; throws XyzFault for a
  // faulty line, InputReadError where reading fails.
  bool next(double bond_cutoff, BeadChains& frame);

 private:
  // The next line without its line end; false at the end of the file.
  bool read_line(std::string& line);
  [[noreturn]] void fail(uint64_t column, std::string what, const std::string& line) const;
  void read_atom(const std::string& line, Bead& bead) const;

  const int fd_;
  uint64_t offset_ = 0;  // of the next byte not yet in the buffer
  std::string buffer_;
  size_t at_ = 0;  // the next unread byte of buffer_
  bool ended_ = false;
  uint64_t line_ = 0;  // of the last line read
};

}  // namespace zerb

#endif  // ZERB_INPUT_XYZ_FRAMES_H_
