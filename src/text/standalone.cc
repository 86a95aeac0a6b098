// A scene file that renders on its own: head, names and the picture's tail, for the
// classic POV-Ray text and for POV-Ray 3.7.
#include "text/standalone.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "color/color.h"
#include "common/char_class.h"
#include "text/paint.h"
#include "writers/number.h"
#include "writers/shell_word.h"

namespace zerb {

namespace {

// No side of the framed box is shorter than twice this.
constexpr double kSmallestHalf = 1e-4;
// Allowance on each side of the framed box for the rounding of the camera's numbers,
// as a share of its half-diagonal.
constexpr double kCameraRounding = 4e-5;
// The camera stands this many half-diagonals in front of the box's centre: an
// orthographic camera shows only what lies ahead of its plane.
constexpr double kCameraDistance = 2.0;

// A light's place as seen from the camera: right, up, and towards the camera (a
// negative share stands behind the object), in half-diagonals from the centre.
struct LightPlace {
  double right, up, toward;
};
constexpr LightPlace kKeyLight = {-1.2, 1.8, 3.5};
constexpr LightPlace kFillLight = {2.4, -0.8, 3.0};
constexpr LightPlace kRimLight = {0.8, 2.6, -2.6};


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

void write_point(OutStream& out, const Vector3& p, int decimals) {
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

StandaloneView frame_view(const ViewFraming& f, int precision) {
  const ViewAxes& axes = f.axes();
  const Span* spans[3] = {&f.across(), &f.upward(), &f.along()};
  // Rounded to the run's decimals, a dot's centre and radius each move by up to half
  // a unit of the last decimal, so its surface by up to one unit on every axis.
  const double reach = std::pow(10.0, -precision);
  double middle[3], half[3];
  bool usable = true;
  for (int k = 0; k < 3; ++k) {
    middle[k] = (spans[k]->high + spans[k]->low) / 2;
    half[k] = (spans[k]->high - spans[k]->low) / 2 + reach;
    usable = usable && std::isfinite(middle[k]) && std::isfinite(half[k]) && half[k] >= 0;
  }
  if (!usable) {  // no dot, or nothing POV-Ray could show anyway
    for (int k = 0; k < 3; ++k) {
      middle[k] = 0;
      half[k] = 1;
    }
  }
  Vector3 centre = middle[0] * axes.right + middle[1] * axes.up + middle[2] * axes.forward;
  // POV-Ray refuses a camera within 1e-5 of the point it looks at, and far out the
  // doubles cannot place one much nearer than a billionth of the distance.
  const double far = std::max({1.0, std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
  const double smallest = std::max(kSmallestHalf, 1e-9 * far);
  for (double& h : half) h = std::max(h, smallest);
  StandaloneView v;
  v.radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
  // The camera's numbers are written to a hundred-thousandth of the radius: that
  // turns it and moves the box's sides by a little less than this.
  v.width = 2 * (half[0] + kCameraRounding * v.radius);
  v.height = 2 * (half[1] + kCameraRounding * v.radius);
  v.look_at = centre;
  v.sky = axes.sky;
  const Vector3 toward = -1.0 * axes.forward;
  v.distance = kCameraDistance * v.radius;
  v.location = centre + v.distance * toward;
  auto light = [&](const LightPlace& p) {
    const Vector3 offset =
        p.right * axes.right + p.up * axes.up + p.toward * toward;
    return centre + v.radius * offset;
  };
  v.key_light = light(kKeyLight);
  v.fill_light = light(kFillLight);
  v.rim_light = light(kRimLight);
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
    // The run's texture, also when it is ZERB_Texture itself, takes a highlight so
    // that the tube's curvature reads; the shared declaration stays as it is.
    out.write("#declare ");
    out.write(s.texture_name);
    out.write(s.format == FORMAT_POV37
                  ? " = texture { ZERB_Texture finish { phong 0.4 phong_size 20 } }\n\n"
                  : " = texture { ZERB_Texture phong 0.4 phong_size 20 }\n\n");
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

namespace {

void write_background(OutStream& out, const RunSettings& s, bool pov37) {
  if (s.background.empty()) {
    out.write(pov37 ? "background { color srgb <0.12, 0.16, 0.22> }\n"
                    : "background { color red 0.12 green 0.16 blue 0.22 }\n");
    return;
  }
  out.write("background { ");
  write_color(out, picture_background(s), pov37);
  out.write(" }\n");
}

}  // namespace

void write_standalone_tail(OutStream& out, const RunSettings& s, const ViewFraming& f,
                           const PictureKey& key) {
  StandaloneView v = frame_view(f, s.precision);
  const bool extras = has_picture_extras(s);
  // The scale bar fits across the room the object has.
  if (s.scale_bar > v.width) v.width = s.scale_bar;
  // With extras the picture is built about the origin and the object moved there:
  // POV-Ray bounds shapes in single precision, which far out cannot hold the small
  // glyphs of a legend.
  const Vector3 moved = extras ? v.look_at : Vector3{};
  if (extras) {
    for (Vector3* p : {&v.look_at, &v.location, &v.key_light, &v.fill_light, &v.rim_light}) {
      *p = *p - moved;
    }
  }
  const int decimals = view_decimals(v.radius);
  const bool pov37 = s.format == FORMAT_POV37;
  // The classic language reads a float expression only in parentheses and ends a
  // declaration at its value; the 3.7 one ends it with a semicolon.
  const std::string_view end = pov37 ? ";\n" : "\n";
  // The classic text mostly ends on an empty line, the 3.7 text on its last line.
  if (pov37) out.put('\n');
  out.write("// The picture: view ");
  out.write(view_name(s.view));
  out.write(", framed at any size; key, fill and rim lights.\n");
  // Linear light makes the finish's ambient 0.2 a bright floor; a dimmer one keeps
  // the shading that shows the tube round.
  if (pov37) out.write("global_settings { assumed_gamma 1.0 ambient_light 0.3 }\n");
  out.write("#declare ZERB_Aspect = (image_width / image_height)");
  out.write(end);
  out.write("// The two margins across the shorter side, as a share of the picture's height.\n");
  out.write("#declare ZERB_Margins = (0.1 * min(ZERB_Aspect, 1))");
  out.write(end);
  if (extras) write_extras_room(out, s, key, end);
  out.write("#declare ZERB_Height = (max((");
  write_view_number(out, v.height, decimals);
  out.write(extras ? " / (1 - ZERB_Margins - ZERB_Bar)), (" : " / (1 - ZERB_Margins)), (");
  write_view_number(out, v.width, decimals);
  out.write(extras ? " / (ZERB_Aspect - ZERB_Margins - ZERB_Legend))))"
                   : " / (ZERB_Aspect - ZERB_Margins))))");
  out.write(end);
  if (extras) {
    // The object in the middle of what the legend and the scale bar leave.
    out.write("#declare ZERB_Centre = ((ZERB_Legend * ZERB_Height / 2) * ");
    write_point(out, f.axes().right, 9);
    out.write(" - (ZERB_Bar * ZERB_Height / 2) * ");
    write_point(out, f.axes().up, 9);
    out.put(')');
    out.write(end);
  }
  out.write("camera {\n   orthographic\n   location ");
  if (extras) {
    out.write("(ZERB_Centre + ");
    write_point(out, v.location - v.look_at, decimals);
    out.put(')');
  } else {
    write_point(out, v.location, decimals);
  }
  if (pov37) {
    // The picture's shape from its axes, its size from the angle: an orthographic
    // camera shows the width that the angle spans at the point it looks at. Axes as
    // long as the picture would fail POV-Ray's test of their right angles.
    out.write("\n   right (x * ZERB_Aspect)\n   up y\n   sky ");
    write_point(out, v.sky, 0);
    out.write("\n   angle (degrees((2 * atan2((ZERB_Aspect * ZERB_Height / 2), ");
    write_view_number(out, v.distance, decimals);
    out.write("))))");
  } else {
    // The classic language takes no angle for an orthographic camera: its axes are
    // the picture's size.
    out.write("\n   right (x * ZERB_Aspect * ZERB_Height)\n   up (y * ZERB_Height)\n   sky ");
    write_point(out, v.sky, 0);
  }
  out.write("\n   look_at ");
  if (extras) {
    out.write("ZERB_Centre");
  } else {
    write_point(out, v.look_at, decimals);
  }
  out.write("\n}\nlight_source { ");
  write_point(out, v.key_light, decimals);
  out.write(pov37 ? " color rgb <1, 1, 1> }\n" : " color red 1 green 1 blue 1 }\n");
  out.write("light_source { ");
  write_point(out, v.fill_light, decimals);
  out.write(pov37 ? " color rgb <0.45, 0.45, 0.5> shadowless }\n"
                  : " color red 0.65 green 0.65 blue 0.7 shadowless }\n");
  out.write("light_source { ");
  write_point(out, v.rim_light, decimals);
  out.write(pov37 ? " color rgb <0.8, 0.8, 0.8> shadowless }\n"
                  : " color red 0.7 green 0.7 blue 0.7 shadowless }\n");
  write_background(out, s, pov37);
  out.write("\nobject { ");
  out.write(s.object_name);
  if (extras) {
    out.write(" translate ");
    write_point(out, -moved, decimals);
  }
  out.write(" }\n");
  if (extras) write_extras(out, s, key, f.axes(), end);
}

}  // namespace zerb
