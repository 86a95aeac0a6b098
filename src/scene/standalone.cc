// A scene file that renders on its own: head, names and the picture's tail, for the
// classic POV-Ray text and for POV-Ray 3.7.
#include "scene/standalone.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/char_class.h"
#include "writers/number.h"
#include "writers/shell_word.h"

namespace zerb {

namespace {

// POV-Ray's default camera: its picture plane at distance 1 is 1.33 wide, 1 high.
constexpr double kHalfWidth = 0.665;
constexpr double kHalfHeight = 0.5;
// Share of the picture's width and height that the extents may fill.
constexpr double kFill = 0.9;
// The camera stands at least this many times the extents' half-diagonal away.
constexpr double kMinDistance = 1.2;
// No side of the framed box is shorter than twice this.
constexpr double kSmallestHalf = 1e-4;
// From the centre towards the camera: in front, a little above, to the right.
constexpr Vec3 kToCamera = {1.0, 1.0, -2.0};

Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 times(const Vec3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 unit(const Vec3& a) { return times(a, 1.0 / std::sqrt(dot(a, a))); }
bool finite(const Vec3& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Decimals that place the camera and lights within a hundred-thousandth of the
// framed box's half-diagonal. The run's precision is for the object; a camera written
// at /0 or /2 could not frame an object a hundredth wide.
int view_decimals(double radius) {
  return std::clamp(5 - static_cast<int>(std::floor(std::log10(radius))), 0, 20);
}

// Fixed point, trailing zeros and a bare point dropped, no "-0".
void write_view_number(OutStream& out, double v, int decimals) {
  constexpr size_t kMax = 340;  // 309 integer digits, sign, point, 20 decimals
  char* text = out.reserve(kMax);
  const char* end = std::to_chars(text, text + kMax, v, std::chars_format::fixed, decimals).ptr;
  size_t n = static_cast<size_t>(end - text);
  if (decimals > 0) {
    while (text[n - 1] == '0') --n;
    if (text[n - 1] == '.') --n;
  }
  if (n == 2 && text[0] == '-' && text[1] == '0') {
    text[0] = '0';
    n = 1;
  }
  out.commit(n);
}

void write_point(OutStream& out, const Vec3& p, int decimals) {
  out.put('<');
  write_view_number(out, p.x, decimals);
  out.write(", ");
  write_view_number(out, p.y, decimals);
  out.write(", ");
  write_view_number(out, p.z, decimals);
  out.put('>');
}

// User text inside a line comment: a line end would end the comment.
void write_comment_text(OutStream& out, std::string_view text) {
  for (char c : text) out.put(is_control(c) ? '?' : c);
}

// "a", "a and b", "a, b and c".
void write_list(OutStream& out, const std::string_view* items, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out.write(i + 1 == count ? " and " : ", ");
    write_comment_text(out, items[i]);
  }
}

}  // namespace

StandaloneView frame_extents(const SceneExtents& e, int precision) {
  Vec3 centre = {(e.max_x + e.min_x) / 2, (e.max_y + e.min_y) / 2, (e.max_z + e.min_z) / 2};
  // Rounded to the run's decimals, a dot's centre and radius each move by up to half
  // a unit of the last decimal, so its surface by up to one unit on every axis.
  const double reach = std::pow(10.0, -precision);
  // POV-Ray refuses a camera within 1e-5 of the point it looks at, and far out the
  // doubles cannot place one much nearer than a billionth of the distance.
  const double far = std::max({1.0, std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
  const double smallest = std::max(kSmallestHalf, 1e-9 * far);
  Vec3 half = {std::max(std::fabs(e.max_x - e.min_x) / 2 + reach, smallest),
               std::max(std::fabs(e.max_y - e.min_y) / 2 + reach, smallest),
               std::max(std::fabs(e.max_z - e.min_z) / 2 + reach, smallest)};
  if (!finite(centre) || !finite(half)) {  // nothing POV-Ray could show anyway
    centre = {};
    half = {1, 1, 1};
  }
  const Vec3 toward = unit(kToCamera);
  // The camera's own axes; POV-Ray's space is left-handed with y up.
  const Vec3 forward = times(toward, -1);
  const Vec3 right = unit(cross({0, 1, 0}, forward));
  const Vec3 up = cross(forward, right);
  StandaloneView v;
  v.radius = std::sqrt(dot(half, half));
  // Outside the box's sphere, so that every corner lies in front of the camera.
  double distance = kMinDistance * v.radius;
  // A corner q (from the centre) shows at (q.right, q.up) / (distance + q.forward)
  // on the picture plane, whose half width is 0.665 and half height 0.5.
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 q = {corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                    corner & 4 ? half.z : -half.z};
    const double depth = dot(q, forward);
    distance = std::max(distance, std::fabs(dot(q, right)) / (kHalfWidth * kFill) - depth);
    distance = std::max(distance, std::fabs(dot(q, up)) / (kHalfHeight * kFill) - depth);
  }
  v.look_at = centre;
  v.location = add(centre, times(toward, distance));
  v.key_light = add(v.location, times(add(times(right, -0.6), times(up, 0.9)), distance));
  v.fill_light = add(v.location, times(add(times(right, 0.9), times(up, -0.15)), distance));
  return v;
}

void write_standalone_head(OutStream& out, const RunSettings& s, double low, double high) {
  out.write("// Render it with: povray ");
  if (s.scene_on_standard_output) {
    // POV-Ray reads no scene from standard input.
    out.write("+Iscene.pov (after saving this text as scene.pov)\n");
  } else {
    out.write(shell_word("+I" + s.output_name));
    out.write("\n");
  }
  if (s.color == ColorMode::kValue) {
    out.write("// Colours: the colour map ");
    out.write(s.colormap);
    out.write(", its first colour for ");
    write_number(out, low, 6);
    out.write(" and below, its last for ");
    write_number(out, high, 6);
    out.write(" and above\n");
  }
  out.write(s.format == FORMAT_POV37 ? "#version 3.7;\n\n" : "#version 1.0\n\n");
}

void write_standalone_names(OutStream& out, const RunSettings& s) {
  if (!s.no_declarations) {
    if (s.texture_name != "ZERB_Texture") {
      out.write("#declare ");
      out.write(s.texture_name);
      out.write(" = texture { ZERB_Texture }\n\n");
    }
    return;
  }
  std::string_view names[4];
  size_t count = 0;
  names[count++] = s.texture_name;
  if (s.format != FORMAT_POV37) {
    if (!s.sphere_primitives && (!s.connectors_only || s.sphere_bounds)) names[count++] = "Dot";
    if (!s.spheres_only) {
      names[count++] = "Connector_1";
      names[count++] = "Connector_2";
    }
  }
  out.write("// Declare here what /d left out: ");
  write_list(out, names, count);
  if (s.pre_texture_transforms) {
    out.write(
        ";\n// for /sc also transx1, transy1, transz1, transx2, transy2, transz2, scalex1,\n");
    out.write("// scaley1 and scalez1");
  }
  out.write(".\n\n");
}

void write_standalone_tail(OutStream& out, const RunSettings& s, const SceneExtents& e) {
  const StandaloneView v = frame_extents(e, s.precision);
  const int decimals = view_decimals(v.radius);
  const bool pov37 = s.format == FORMAT_POV37;
  // The classic text mostly ends on an empty line, the 3.7 text on its last line.
  if (pov37) out.put('\n');
  out.write("// The picture: the whole object at 4:3, a key light and a fill light.\n");
  // Linear light makes the finish's ambient 0.2 a bright floor; a dimmer one keeps
  // the shading that shows the tube round.
  if (pov37) out.write("global_settings { assumed_gamma 1.0 ambient_light 0.3 }\n");
  out.write("camera {\n   location ");
  write_point(out, v.location, decimals);
  out.write("\n   look_at  ");
  write_point(out, v.look_at, decimals);
  out.write("\n}\nlight_source { ");
  write_point(out, v.key_light, decimals);
  out.write(pov37 ? " color rgb <1, 1, 1> }\n" : " color red 1 green 1 blue 1 }\n");
  out.write("light_source { ");
  write_point(out, v.fill_light, decimals);
  out.write(pov37 ? " color rgb <0.1, 0.1, 0.13> shadowless }\n"
                  : " color red 0.35 green 0.35 blue 0.4 shadowless }\n");
  out.write(pov37 ? "background { color srgb <0.12, 0.16, 0.22> }\n"
                  : "background { color red 0.12 green 0.16 blue 0.22 }\n");
  out.write("\nobject { ");
  out.write(s.object_name);
  out.write(" }\n");
}

}  // namespace zerb
