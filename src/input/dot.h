// One dot of the dot file, and what a line of the file turned out to be.
#ifndef ZERB_INPUT_DOT_H_
#define ZERB_INPUT_DOT_H_

#include "color/color.h"

namespace zerb {

struct DotPoint {
  DotPoint() = default;
  // The colour is left out where it plays no part.
  DotPoint(double x_, double y_, double z_, double radius_, Srgb color_ = {})
      : x(x_), y(y_), z(z_), radius(radius_), color(color_) {}

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  Srgb color;  // under --color, the colour of its sphere and of its connectors' ends
  // Under --color chain and value, the colour's place in the palette or the map's
  // table, which the scene declares once; -1 otherwise.
  int color_entry = -1;
};

enum LineKind { LINE_DOT = 0, LINE_COMMENT = 1, LINE_BLANK = 2 };

// A value text and its terminator fit a buffer of this many bytes.
inline constexpr int TOKEN_BUFFER_SIZE = 81;
// A value text has at most this many characters.
inline constexpr int kMaxValueLength = TOKEN_BUFFER_SIZE - 1;

}  // namespace zerb

#endif  // ZERB_INPUT_DOT_H_
