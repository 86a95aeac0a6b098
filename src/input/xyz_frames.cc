// The frames of an XYZ file, read line by line by offset, each checked whole.
#include "input/xyz_frames.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <unistd.h>

#include "common/char_class.h"
#include "common/report.h"
#include "input/scanner.h"

namespace zerb {

namespace {

// Turns the bytes behind a descriptor into checked frames. next() pulls lines through read_line(),
// which refills a 64 KiB buffer by pread and counts the lines, and passes each atom line to
// read_atom(). Buffer, file offset and line count outlive a call, so a later next() goes on where
// the last one stopped. Faults leave through fail(), which reports the number of the last line
// read.
constexpr size_t kReadBlock = size_t{1} << 16;

// Where the next word of `line` at or after `at` begins and ends.
struct Word {
  size_t begin = 0, end = 0;
  bool empty() const { return begin == end; }
};

// With no word left, begin and end both equal the line's size, so a column of begin + 1 points
// just past its end.
Word next_word(const std::string& line, size_t at) {
  while (at < line.size() && is_white(line[at])) ++at;
  size_t end = at;
  while (end < line.size() && !is_white(line[end])) ++end;
  return {at, end};
}

bool blank(const std::string& line) { return next_word(line, 0).empty(); }

}  // namespace

bool XyzFrames::read_line(std::string& line) {
  line.clear();
  bool any = false;  // a byte of the line, or its end, was read
  for (;;) {
    if (at_ < buffer_.size()) {
      any = true;
      const size_t end = buffer_.find('\n', at_);
      const size_t stop = end == std::string::npos ? buffer_.size() : end;
      // Past the longest line only the fact is kept: memory stays bounded.
      const size_t room = kLongestXyzLine + 1 - std::min(line.size(), kLongestXyzLine + 1);
      // A line may span several blocks, so pieces are appended. With 4000 bytes held, at most 97
      // more are kept: the 4097th is what lets the length check below notice an overlong line.
      line.append(buffer_, at_, std::min(stop - at_, room));
      at_ = stop;
      if (end != std::string::npos) {
        ++at_;
        break;
      }
      continue;
    }
    if (ended_) {
      // Nothing after the last line end means no further line, and the line count stays as it was.
      if (!any) return false;
      break;  // a last line without its line end
    }
    buffer_.resize(kReadBlock);
    ssize_t n;
    do {
      n = pread(fd_, buffer_.data(), kReadBlock, static_cast<off_t>(offset_));
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw InputReadError{errno};
    // A short read must not leave stale bytes for the search to find; only a read of 0 bytes marks
    // the end.
    buffer_.resize(static_cast<size_t>(n));
    at_ = 0;
    offset_ += static_cast<uint64_t>(n);
    ended_ = n == 0;
  }
  ++line_;
  // Goes before the length check: 4096 characters and a '\r' fill all 4097 bytes and still pass.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLongestXyzLine) {
    fail(kLongestXyzLine + 1, "the line is longer than 4096 characters", line);
  }
  return true;
}

void XyzFrames::fail(uint64_t column, std::string what, const std::string& line) const {
  throw XyzFault{.line = line_, .column = column, .what = std::move(what),
                 .text = line.substr(0, 200)};
}

void XyzFrames::read_atom(const std::string& line, Bead& bead) const {
  const Word element = next_word(line, 0);
  if (element.empty()) fail(1, "an atom line is missing: 'element x y z' expected", line);
  double* const values[] = {&bead.x, &bead.y, &bead.z};
  constexpr const char* kNames[] = {"x", "y", "z"};
  size_t at = element.end;
  for (int i = 0; i < 3; ++i) {
    const Word w = next_word(line, at);
    if (w.empty()) {
      fail(w.begin + 1, std::string("the ") + kNames[i] + " value is missing: 'element x y z' expected",
           line);
    }
    double v = 0.0;
    // A plus sign as C's strtod takes it, before a digit or a point.
    const size_t sign = line[w.begin] == '+' && w.end - w.begin > 1 ? 1 : 0;
    const char* const first = line.data() + w.begin + sign;
    const char* const last = line.data() + w.end;
    const auto [end, ec] = std::from_chars(first, last, v);
    // from_chars takes no leading plus, so it was skipped above; the sign test then refuses "+-1",
    // which would otherwise read as -1. Comparing end with last refuses "1.5abc", and isfinite
    // refuses "inf" and "nan", which from_chars accepts.
    if (ec != std::errc() || end != last || (sign == 1 && (*first == '-' || *first == '+')) ||
        !std::isfinite(v) || !within_value_range(v)) {
      fail(w.begin + 1,
           std::string("the ") + kNames[i] + " value '" + line.substr(w.begin, w.end - w.begin) +
               "' is no finite number within 1e80",
           line);
    }
    *values[i] = v;
    at = w.end;
  }
}

bool XyzFrames::next(double bond_cutoff, BeadChains& frame) {
  frame.clear();
  std::string line;
  // Blank lines are skipped only here, before a count; a blank comment line is accepted, a blank
  // atom line is a fault.
  do {
    if (!read_line(line)) return false;
  } while (blank(line));
  const Word count_word = next_word(line, 0);
  uint64_t count = 0;
  const char* const first = line.data() + count_word.begin;
  const char* const last = line.data() + count_word.end;
  const auto [end, ec] = std::from_chars(first, last, count);
  if (ec != std::errc() || end != last || count == 0 || count > kMostFrameAtoms ||
      !next_word(line, count_word.end).empty()) {
    fail(count_word.begin + 1,
         "a frame's first line holds its atom count, a whole number from 1 to 10000000", line);
  }
  if (!read_line(line)) fail(1, "the frame ends before its comment line", line);
  Bead last_bead;
  for (uint64_t i = 0; i < count; ++i) {
    if (!read_line(line)) {
      fail(1, "the frame ends after " + std::to_string(i) + " of its " + std::to_string(count) +
                  " atoms",
           line);
    }
    Bead b;
    read_atom(line, b);
    // The first atom has no predecessor to measure from. With a cutoff of 2, atoms at x = 0 and x
    // = 3 are split.
    const bool broken = i > 0 && bond_cutoff > 0.0 &&
                        std::hypot(b.x - last_bead.x, b.y - last_bead.y, b.z - last_bead.z) >
                            bond_cutoff;
    frame.add(b, broken);
    // Set after add(), so that a bead opening a new piece gets that piece's index.
    frame.beads.back().chain = static_cast<uint32_t>(frame.piece_starts.size() - 1);
    last_bead = b;
  }
  return true;
}

}  // namespace zerb
