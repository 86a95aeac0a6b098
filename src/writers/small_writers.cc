// Small scene text writers: vectors, transforms, primitives, indentation, texture tails.
#include "writers/small_writers.h"

#include <charconv>
#include <cstring>

#include "writers/number.h"
#include "writers/text_cursor.h"

namespace zerb {

namespace {

// Writers of a few numbers format them through a cursor of their own, kept whole.
struct Cursor : TextCursor {
  using TextCursor::TextCursor;
  ~Cursor() { keep(); }
};

// The longest fixed text one of the writers below puts around its numbers.
constexpr size_t kTextRoom = 64;

// Adds one to the `n` decimal digits at `digits` in place; false when they are all
// nines, and the number needs one digit more.
bool count_up(char* digits, size_t n) {
  char* p = digits + n;
  while (p > digits && p[-1] == '9') *--p = '0';
  if (p == digits) return false;
  ++p[-1];
  return true;
}

// The transforms share one shape; their keywords are padded so the brackets line up.
void write_keyword_vector(OutStream& out, std::string_view keyword, int precision,
                          double x, double y, double z) {
  Cursor c(out, kTextRoom, 3);
  c.text(keyword);
  c.xyz(precision, x, y, z);
  c.text(" >\n");
}

// "< a b c > d" followed by `tail`, the body of spheres.
void write_vector_and_value(OutStream& out, std::string_view head, int precision, double a,
                            double b, double c, double d, std::string_view tail) {
  Cursor cur(out, kTextRoom, 4);
  cur.text(head);
  cur.xyz(precision, a, b, c);
  cur.text(" > ");
  cur.number(d, precision);
  cur.text(tail);
}

// The texture line, then `after`.
void write_texture_tail(OutStream& out, bool pre_texture_transforms,
                        std::string_view texture_name, size_t transform_indent,
                        size_t texture_indent, std::string_view after) {
  if (pre_texture_transforms) write_pre_texture_transforms(out, transform_indent);
  Cursor c(out, texture_indent + texture_name.size() + kTextRoom, 0);
  c.blanks(texture_indent);
  c.text("texture { ");
  c.text(texture_name);
  c.text(" }\n");
  c.text(after);
}

}  // namespace

void write_vector_plain(OutStream& out, int precision, double x, double y, double z) {
  Cursor c(out, kTextRoom, 3);
  c.xyz(precision, x, y, z);
}

void write_vector(OutStream& out, int precision, double x, double y, double z) {
  Cursor c(out, kTextRoom, 3);
  c.text("< ");
  c.xyz(precision, x, y, z);
  c.text(" >");
}

void write_scalar(OutStream& out, int precision, double v) {
  write_number(out, v, precision);
}

void write_translate(OutStream& out, int precision, double x, double y, double z) {
  write_keyword_vector(out, "translate < ", precision, x, y, z);
}

void write_translate(OutStream& out, int precision, double x, double y, double z,
                     PlaceText& last) {
  Cursor c(out, kTextRoom, 3);
  c.text("translate < ");
  if (last.precision == precision && Cursor::same_bits(x, last.x) &&
      Cursor::same_bits(y, last.y) && Cursor::same_bits(z, last.z)) {
    c.text(std::string_view(last.text, last.size));
  } else {
    const char* start = c.at();
    c.xyz(precision, x, y, z);
    last.size = static_cast<size_t>(c.at() - start);
    std::memcpy(last.text, start, last.size);
    last.x = x;
    last.y = y;
    last.z = z;
    last.precision = precision;
  }
  c.text(" >\n");
}

void write_scale(OutStream& out, int precision, double x, double y, double z) {
  write_keyword_vector(out, "scale     < ", precision, x, y, z);
}

void write_sphere(OutStream& out, int precision, double x, double y, double z, double r) {
  write_vector_and_value(out, "sphere { < ", precision, x, y, z, r, " }\n");
}

void write_box(OutStream& out, int precision, double x1, double y1, double z1, double x2,
               double y2, double z2) {
  Cursor c(out, kTextRoom, 6);
  c.text("box { < ");
  c.xyz(precision, x1, y1, z1);
  c.text(" > < ");
  c.xyz(precision, x2, y2, z2);
  c.text(" > }");
}

void write_pre_texture_transforms(OutStream& out, size_t indent) {
  out.blanks(indent);
  out.write("translate < transx1 transy1 transz1 >\n");
  out.blanks(indent);
  out.write("scale     < scalex1 scaley1 scalez1 >\n");
  out.blanks(indent);
  out.write("translate < transx2 transy2 transz2 >\n");
}

void write_texture_and_close(OutStream& out, bool pre_texture_transforms,
                             std::string_view texture_name) {
  write_texture_tail(out, pre_texture_transforms, texture_name, 9, 9, "      }\n");
}

void write_texture_6(OutStream& out, bool pre_texture_transforms,
                     std::string_view texture_name) {
  write_texture_tail(out, pre_texture_transforms, texture_name, 6, 6, "");
}

void write_texture_9_6(OutStream& out, bool pre_texture_transforms,
                       std::string_view texture_name) {
  write_texture_tail(out, pre_texture_transforms, texture_name, 9, 6, "");
}

void print_connect_progress(OutStream& console, int64_t n) {
  console.write("\r     Connecting dot ");
  console.integer(n);
  console.write(" to dot ");
  console.integer(n + 1);
}

void StepProgress::rebuild(int64_t n) {
  char* at = text_;
  std::memcpy(at, "\r     Connecting dot ", kHeadSize);
  at += kHeadSize;
  char* const first = at;
  at = std::to_chars(at, text_ + sizeof text_, n).ptr;
  first_len_ = static_cast<size_t>(at - first);
  std::memcpy(at, " to dot ", 8);
  at += 8;
  char* const second = at;
  at = std::to_chars(at, text_ + sizeof text_, n + 1).ptr;
  second_len_ = static_cast<size_t>(at - second);
  *at++ = '\r';
  std::memset(at, ' ', 36);
  len_ = static_cast<size_t>(at + 36 - text_);
  n_ = n;
}

void StepProgress::print(OutStream& console, int64_t n) {
  // One up from a positive n with both numbers of one length: the old second
  // number becomes the first, and the second counts up unless it is all nines.
  bool counted = false;
  if (n_ > 0 && n == n_ + 1 && first_len_ == second_len_) {
    char* const first = text_ + kHeadSize;
    char* const second = first + first_len_ + 8;
    std::memcpy(first, second, second_len_);
    counted = count_up(second, second_len_);
  }
  if (counted) {
    n_ = n;
  } else {
    rebuild(n);
  }
  console.write_prefix(text_, len_);
}

void LineLabel::rebuild(int64_t n) {
  std::memcpy(text_, "\r   * Line ", kHeadSize);
  char* const digits = text_ + kHeadSize;
  char* at = std::to_chars(digits, text_ + sizeof text_, n).ptr;
  digits_ = static_cast<size_t>(at - digits);
  *at++ = ':';
  *at++ = ' ';
  len_ = static_cast<size_t>(at - text_);
  n_ = n;
}

void LineLabel::print(OutStream& console, int64_t n) {
  if (n_ > 0 && n == n_ + 1 && count_up(text_ + kHeadSize, digits_)) {
    n_ = n;
  } else {
    rebuild(n);
  }
  console.write_prefix(text_, len_);
}

}  // namespace zerb
