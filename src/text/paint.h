// What the POV-Ray scenes share of the colours of --color: the colours declared
// once by their entry, and the names they are declared under.
#ifndef ZERB_TEXT_PAINT_H_
#define ZERB_TEXT_PAINT_H_

#include <span>
#include <string_view>
#include <vector>

#include "color/color.h"
#include "common/settings.h"
#include "common/out_stream.h"

namespace zerb {

// The colours a scene declares before its object, by entry: the chain or type
// palette, or the colour map's table; none under rgb, whose colours come as the dots
// give them, or without colour. A palette's colours keep their contrast against a
// --background named.
std::vector<Srgb> listed_colors(const RunSettings& s);

// The picture's ground: --background's colour, or the navy of old.
Srgb picture_background(const RunSettings& s);

// "ZERB_Color_N" (a colour) and "ZERB_Paint_N" (the run's texture in that colour).
void write_color_name(OutStream& out, int entry);
void write_paint_name(OutStream& out, int entry);

// A channel of `c`, from 0 to 1, at 6 decimals: as given (sRGB), or in linear light.
void write_channels(OutStream& out, const Srgb& c, bool linear, std::string_view between);

// `c` as the language writes a colour: "color srgb <R, G, B>" in POV-Ray 3.7,
// "color red R green G blue B" in the classic text, the values as given.
void write_color(OutStream& out, const Srgb& c, bool pov37);

}  // namespace zerb

#endif  // ZERB_TEXT_PAINT_H_
