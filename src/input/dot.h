// One dot of the dot file, and what a line of the file turned out to be.
#ifndef ZERB_INPUT_DOT_H_
#define ZERB_INPUT_DOT_H_

namespace zerb {

struct DotPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
};

enum LineKind { LINE_DOT = 0, LINE_COMMENT = 1, LINE_BLANK = 2 };

// A value text and its terminator fit a buffer of this many bytes.
inline constexpr int TOKEN_BUFFER_SIZE = 81;
// A value text has at most this many characters.
inline constexpr int kMaxValueLength = TOKEN_BUFFER_SIZE - 1;

}  // namespace zerb

#endif  // ZERB_INPUT_DOT_H_
