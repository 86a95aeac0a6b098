// The colours the POV-Ray scenes declare, and their names.
#include "text/paint.h"

#include "writers/number.h"

namespace zerb {

std::span<const Srgb> listed_colors(const RunSettings& s) {
  switch (s.color) {
    case ColorMode::kChain: return chain_palette();
    case ColorMode::kType: return s.pdb ? residue_palette() : type_palette();
    case ColorMode::kValue:
      return colormap_table(colormap_named(s.colormap).value_or(Colormap::kViridis));
    case ColorMode::kNone:
    case ColorMode::kRgb: break;
  }
  return {};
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
  write_number(out, linear ? l.r : c.r, 6);
  out.write(between);
  write_number(out, linear ? l.g : c.g, 6);
  out.write(between);
  write_number(out, linear ? l.b : c.b, 6);
}

}  // namespace zerb
