// The colours the POV-Ray scenes declare, and their names.
#include "text/paint.h"

#include "writers/number.h"

namespace zerb {

namespace {

// A palette as a picture on `s`'s ground shows it. Without a ground named the colours
// stay the palette's own, as scenes always had them.
std::vector<Srgb> on_ground(const RunSettings& s, std::span<const Srgb> palette) {
  std::vector<Srgb> colors(palette.begin(), palette.end());
  if (s.background.empty()) return colors;
  const Srgb ground = picture_background(s);
  // Each colour is adjusted in place, so the count and order hold and an entry's number means the
  // same on any ground.
  for (Srgb& c : colors) c = with_contrast(c, ground);
  return colors;
}

}  // namespace

std::vector<Srgb> listed_colors(const RunSettings& s) {
  switch (s.color) {
    case ColorMode::kChain: return on_ground(s, chain_palette());
    case ColorMode::kType: return on_ground(s, s.pdb ? residue_palette() : type_palette());
    case ColorMode::kValue: {
      // The map skips on_ground, so its colours stay the table's own whatever background is named;
      // an unknown map name falls back to viridis.
      const std::span<const Srgb> map =
          colormap_table(colormap_named(s.colormap).value_or(Colormap::kViridis));
      return {map.begin(), map.end()};
    }
    case ColorMode::kNone:
    case ColorMode::kRgb: break;
  }
  // With no palette the legend finds no entries, makes no labels and is left out.
  return {};
}

Srgb picture_background(const RunSettings& s) {
  // A name that does not resolve gives the default ground, so ink_of still has a colour to measure
  // contrast against.
  return background_named(s.background).value_or(default_background());
}

void write_color_name(OutStream& out, int entry) {
  out.write("ZERB_Color_");
  out.integer(entry);
}

void write_paint_name(OutStream& out, int entry) {
  out.write("ZERB_Paint_");
  out.integer(entry);
}

void write_channels(OutStream& out, const Srgb& c, bool linear, std::string_view between) {
  const LinearRgb l = to_linear(c);
  // Separators go only between channels; the caller writes any brackets.
  write_number(out, linear ? l.r : c.r, 6);
  out.write(between);
  write_number(out, linear ? l.g : c.g, 6);
  out.write(between);
  write_number(out, linear ? l.b : c.b, 6);
}

void write_color(OutStream& out, const Srgb& c, bool pov37) {
  // The srgb keyword has POV-Ray 3.7 decode the channels itself, so they are passed unconverted;
  // converting them here too would darken the colour.
  if (pov37) {
    out.write("color srgb <");
    write_channels(out, c, false, ", ");
    out.put('>');
    return;
  }
  out.write("color red ");
  write_number(out, c.r, 6);
  out.write(" green ");
  write_number(out, c.g, 6);
  out.write(" blue ");
  write_number(out, c.b, 6);
}

}  // namespace zerb
