// The small pieces of scene text that carry numbers, indentation and texture tails,
// and the console line that shows which dots are being connected.
#ifndef ZERB_WRITERS_SMALL_WRITERS_H_
#define ZERB_WRITERS_SMALL_WRITERS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "writers/number.h"  // kNumberTextMax
#include "common/out_stream.h"
#include "writers/text_cursor.h"

namespace zerb {

// x y z
void write_vector_plain(OutStream& out, int precision, double x, double y, double z);
// < x y z >
void write_vector(OutStream& out, int precision, double x, double y, double z);
void write_scalar(OutStream& out, int precision, double v);
// The transforms end with a line feed.
void write_translate(OutStream& out, int precision, double x, double y, double z);

// `head`, v, `tail`: a line of one number whose other values are fixed text, as
// the whole numbers of a transform along one axis are at every precision. The
// fixed texts are arrays, so that their copies are a few moves.
template <size_t H, size_t T>
inline void write_value_line(OutStream& out, const char (&head)[H], int precision, double v,
                             const char (&tail)[T]) {
  TextCursor c(out, H + T, 1);
  c.text(std::string_view(head, H - 1));
  c.number(v, precision);
  c.text(std::string_view(tail, T - 1));
  c.keep();
}

// The text of the last place a translate wrote, copied when the same place comes
// again: a dot's place is written for its sphere, then for the connector leaving it.
struct PlaceText {
  double x = 0.0, y = 0.0, z = 0.0;  // compared bit for bit: -0 is written apart
  int precision = -1;                // -1 while none is kept
  size_t size = 0;
  char text[3 * kNumberTextMax + 2];
};
void write_translate(OutStream& out, int precision, double x, double y, double z,
                     PlaceText& last);
void write_scale(OutStream& out, int precision, double x, double y, double z);
void write_sphere(OutStream& out, int precision, double x, double y, double z, double r);
// box { < x1 y1 z1 > < x2 y2 z2 > }, no line feed.
void write_box(OutStream& out, int precision, double x1, double y1, double z1, double x2,
               double y2, double z2);

inline void write_indent_9(OutStream& out) { out.blanks(9); }
inline void write_indent_12(OutStream& out) { out.blanks(12); }

// The three user transform lines (transx1 ... scalez1), each at `indent` blanks.
void write_pre_texture_transforms(OutStream& out, size_t indent);

// Texture tails; `pre_texture_transforms` adds the three user transform lines.
// Transforms and texture at 9 blanks, then the object's closing brace at 6.
void write_texture_and_close(OutStream& out, bool pre_texture_transforms,
                             std::string_view texture_name);
// Transforms and texture at 6 blanks.
void write_texture_6(OutStream& out, bool pre_texture_transforms,
                     std::string_view texture_name);
// Transforms at 9 blanks, texture at 6.
void write_texture_9_6(OutStream& out, bool pre_texture_transforms,
                       std::string_view texture_name);

// "\r     Connecting dot n to dot n+1" on the console.
void print_connect_progress(OutStream& console, int64_t n);

// The console line of one step after another: print_connect_progress's text, then
// a carriage return and 36 blanks that wipe it. The last line's text is kept, so
// that the next step's numbers, mostly one up, are counted up in place instead of
// converted again, and the line goes out in one copy.
class StepProgress {
 public:
  void print(OutStream& console, int64_t n);

 private:
  void rebuild(int64_t n);

  static constexpr size_t kHeadSize = 21;  // "\r     Connecting dot "
  char text_[112] = {};    // the whole line, wipe included
  size_t len_ = 0;         // bytes of text_ in use
  size_t first_len_ = 0;   // digits of n, after the head
  size_t second_len_ = 0;  // digits of n + 1, after " to dot "
  int64_t n_ = 0;          // the n of the text; 0 before the first line
};

// The checking pass's label of one dot line after another, "\r   * Line n: ",
// counted up in place as StepProgress counts.
class LineLabel {
 public:
  void print(OutStream& console, int64_t n);

 private:
  void rebuild(int64_t n);

  static constexpr size_t kHeadSize = 11;  // "\r   * Line "
  char text_[40] = {};
  size_t len_ = 0;     // bytes of text_ in use
  size_t digits_ = 0;  // of n, after the head
  int64_t n_ = 0;      // the n of the text; 0 before the first label
};

}  // namespace zerb

#endif  // ZERB_WRITERS_SMALL_WRITERS_H_
