// The legend and the scale bar of a standalone picture, sized by the picture's shorter
// side so that they read alike at any picture size and shape.
#include "text/legend.h"

#include <charconv>
#include <string>
#include <vector>

#include "color/color.h"
#include "text/paint.h"
#include "writers/number.h"

namespace zerb {

namespace {

// Sizes as shares of the picture's shorter side.
constexpr std::string_view kText = "0.045";       // a label's height, an em
constexpr std::string_view kLabelAt = "0.07";     // where labels start, past the swatches
constexpr double kSwatch = 0.05;                  // a key's swatch, and the bar's width
constexpr double kRow = 0.075;                    // from one key row to the next
constexpr double kBarHalf = 0.25;                 // half the colour bar's length
constexpr double kCentreText = 0.0162;            // half a digit's height, for centring
// A font that POV-Ray ships in its include folder, which it searches by default.
constexpr std::string_view kFont = "cyrvetic.ttf";

// The text's own ink: white or black, whichever stands out more from the ground.
Srgb ink_of(const RunSettings& s) {
  const Srgb ground = picture_background(s);
  constexpr Srgb kWhite = {1, 1, 1}, kBlack = {0, 0, 0};
  return contrast_ratio(kWhite, ground) >= contrast_ratio(kBlack, ground) ? kWhite : kBlack;
}


// Unlit, so that a colour shows as it is given.
std::string_view unlit(bool pov37) {
  return pov37 ? " finish { emission 1 diffuse 0 ambient 0 }" : " finish { ambient 1 diffuse 0 }";
}

// The shortest text that reads back as `v`.
std::string shortest(double v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A legend value: six significant digits.
std::string value_label(double v) {
  char text[32];
  return std::string(text,
                     std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr);
}

// The labels of the legend, top to bottom; under --color value the map's name, its
// high end's value and its low end's.
std::vector<std::string> labels_of(const RunSettings& s, const PictureKey& key) {
  std::vector<std::string> labels;
  if (s.color == ColorMode::kValue) {
    labels = {s.colormap, value_label(key.high), value_label(key.low)};
    return labels;
  }
  const size_t palette = listed_colors(s).size();
  for (size_t e = 0; e < palette; ++e) {
    if ((key.entries >> e & 1) == 0) continue;
    if (s.color == ColorMode::kType) {
      labels.emplace_back(type_entry_label(static_cast<int>(e)));
    } else if (key.groups > palette) {  // the palette came round again
      labels.push_back("chains " + std::to_string(e + 1) + ", " + std::to_string(e + 1 + palette) +
                       ", ...");
    } else {
      labels.push_back("chain " + std::to_string(e + 1));
    }
  }
  return labels;
}

void write_label_name(OutStream& out, size_t i) {
  out.write("ZERB_Label_");
  out.integer(static_cast<int64_t>(i));
}

// "max(max_extent(ZERB_Label_A).x, max(...))" over labels `from` to `to`.
void write_widest(OutStream& out, size_t from, size_t to) {
  if (from + 1 == to) {
    out.write("max_extent(");
    write_label_name(out, from);
    out.write(").x");
    return;
  }
  out.write("max(max_extent(");
  write_label_name(out, from);
  out.write(").x, ");
  write_widest(out, from + 1, to);
  out.put(')');
}

void write_text(OutStream& out, std::string_view text) {
  out.write("text { ttf \"");
  out.write(kFont);
  out.write("\" \"");
  out.write(text);  // names and numbers of our own: no quote, no backslash
  out.write("\" 0.001, 0 }");
}

// A label at `x` (the label start, as text), centred on the height `y`.
void write_label(OutStream& out, size_t i, double y) {
  out.write("   object { ");
  write_label_name(out, i);
  out.write(" scale ");
  out.write(kText);
  out.write(" translate <");
  out.write(kLabelAt);
  out.write(", ");
  write_number(out, y - kCentreText, 6);
  out.write(", 0> texture { ZERB_Ink } }\n");
}

// An axis's share, with no "-0": adding 0 turns a negative zero positive.
void write_share(OutStream& out, double v) { write_number(out, v + 0.0, 9); }

void write_point(OutStream& out, const Vector3& p) {
  write_share(out, p.x);
  out.write(", ");
  write_share(out, p.y);
  out.write(", ");
  write_share(out, p.z);
}

// Local x, y and z to the camera's right, up and forward, then to the picture's centre.
void write_placing(OutStream& out, const ViewAxes& axes) {
  out.write("   matrix <");
  write_point(out, axes.right);
  out.write(", ");
  write_point(out, axes.up);
  out.write(", ");
  write_point(out, axes.forward);
  out.write(", 0, 0, 0>\n   translate ZERB_Centre\n}\n");
}

void write_colour_bar(OutStream& out, const RunSettings& s, bool pov37) {
  const std::vector<Srgb> map = listed_colors(s);
  out.write("   box { <0, -0.25, 0>, <0.05, 0.25, 0.001>\n");
  out.write("      texture { pigment { gradient y color_map {\n");
  for (size_t i = 0; i < map.size(); ++i) {
    out.write("         [");
    write_number(out, static_cast<double>(i) / static_cast<double>(map.size() - 1), 6);
    out.put(' ');
    write_color(out, map[i], pov37);
    out.write("]\n");
  }
  // Stretched a little past the bar, so that its top shows the last colour, not the
  // gradient's start again.
  out.write("         } scale <1, 0.5001, 1> translate <0, -0.25005, 0> }");
  out.write(unlit(pov37));
  out.write(" } }\n");
  write_label(out, 1, kBarHalf);
  write_label(out, 2, -kBarHalf);
  // The map's name above the bar.
  out.write("   object { ZERB_Label_0 scale ");
  out.write(kText);
  out.write(" translate <0, 0.28, 0> texture { ZERB_Ink } }\n");
}

void write_key(OutStream& out, const RunSettings& s, const PictureKey& key, size_t rows,
               bool pov37) {
  const std::vector<Srgb> palette = listed_colors(s);
  size_t row = 0;
  for (size_t e = 0; e < palette.size(); ++e) {
    if ((key.entries >> e & 1) == 0) continue;
    const double y = (static_cast<double>(rows) - 1) / 2 * kRow - static_cast<double>(row) * kRow;
    out.write("   box { <0, ");
    write_number(out, y - kSwatch / 2, 6);
    out.write(", 0>, <0.05, ");
    write_number(out, y + kSwatch / 2, 6);
    out.write(", 0.001> texture { pigment { ");
    write_color(out, palette[e], pov37);
    out.write(" }");
    out.write(unlit(pov37));
    out.write(" } }\n");
    write_label(out, row, y);
    ++row;
  }
}

}  // namespace

bool has_picture_extras(const RunSettings& s) { return s.legend || s.scale_bar > 0.0; }

void write_extras_room(OutStream& out, const RunSettings& s, const PictureKey& key,
                       std::string_view end) {
  const std::vector<std::string> labels = s.legend ? labels_of(s, key) : std::vector<std::string>{};
  if (!labels.empty()) {
    out.write("// The legend's labels, and its width as a share of the picture's shorter side.\n");
    for (size_t i = 0; i < labels.size(); ++i) {
      out.write("#declare ");
      write_label_name(out, i);
      out.write(" = ");
      write_text(out, labels[i]);
      out.put('\n');
    }
    out.write("#declare ZERB_Legend_Width = (");
    if (s.color == ColorMode::kValue) {
      // The values beside the bar, or the map's name above it, whichever is wider.
      out.write("max((0.07 + (0.045 * max(max_extent(ZERB_Label_1).x, max_extent(ZERB_Label_2).x))),"
                " (0.045 * max_extent(ZERB_Label_0).x))");
    } else {
      out.write("0.07 + (0.045 * ");
      write_widest(out, 0, labels.size());
      out.put(')');
    }
    out.put(')');
    out.write(end);
  }
  out.write("// The shares of the picture's height kept for the legend across and the scale bar up.\n");
  out.write(labels.empty() ? "#declare ZERB_Legend = (0)"
                           : "#declare ZERB_Legend = (min(ZERB_Aspect, 1) * (0.05 + ZERB_Legend_Width))");
  out.write(end);
  out.write(s.scale_bar > 0.0 ? "#declare ZERB_Bar = (0.12 * min(ZERB_Aspect, 1))"
                              : "#declare ZERB_Bar = (0)");
  out.write(end);
}

void write_extras(OutStream& out, const RunSettings& s, const PictureKey& key, const ViewAxes& axes,
                  std::string_view end) {
  const bool pov37 = s.format == FORMAT_POV37;
  out.write("\n// The legend and the scale bar, unlit, sized by the picture's shorter side.\n");
  out.write("#declare ZERB_Size = (min(ZERB_Aspect, 1) * ZERB_Height)");
  out.write(end);
  out.write("#declare ZERB_Ink = texture { pigment { ");
  write_color(out, ink_of(s), pov37);
  out.write(" }");
  out.write(unlit(pov37));
  out.write(" }\n");
  const std::vector<std::string> labels = s.legend ? labels_of(s, key) : std::vector<std::string>{};
  if (!labels.empty()) {
    out.write("union {\n");
    if (s.color == ColorMode::kValue) {
      write_colour_bar(out, s, pov37);
    } else {
      write_key(out, s, key, labels.size(), pov37);
    }
    out.write("   no_shadow\n   scale ZERB_Size\n");
    out.write("   translate <(ZERB_Aspect * ZERB_Height / 2 - ZERB_Size * (0.05 + ZERB_Legend_Width)),"
              " 0, 0>\n");
    write_placing(out, axes);
  }
  if (s.scale_bar > 0.0) {
    out.write("#declare ZERB_Scale_Label = ");
    write_text(out, s.scale_bar_text);  // a number as typed: digits, sign, point, e
    out.write("\nunion {\n   box { <0, 0, 0>, <");
    out.write(shortest(s.scale_bar));
    out.write(", (0.012 * ZERB_Size), (0.001 * ZERB_Size)> texture { ZERB_Ink } }\n");
    out.write("   object { ZERB_Scale_Label scale (0.045 * ZERB_Size) translate <0, (0.027 * ZERB_Size),"
              " 0> texture { ZERB_Ink } }\n");
    out.write("   no_shadow\n");
    out.write("   translate <(0.05 * ZERB_Size - ZERB_Aspect * ZERB_Height / 2), (0.05 * ZERB_Size -"
              " ZERB_Height / 2), 0>\n");
    write_placing(out, axes);
  }
}

}  // namespace zerb
