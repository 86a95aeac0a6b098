// The standalone picture's extras for print: the legend in its right margin (the
// colour bar of --color value, or a key of the palette colours drawn) and the scale
// bar in its lower left corner, unlit, in POV-Ray's own text and fonts.
#ifndef ZERB_TEXT_LEGEND_H_
#define ZERB_TEXT_LEGEND_H_

#include <cstdint>

#include "common/out_stream.h"
#include "common/settings.h"
#include "text/view_framing.h"

namespace zerb {

// What the legend shows, gathered while the scene is written.
struct PictureKey {
  double low = 0.0, high = 1.0;  // --color value: what the map's ends stand for
  uint32_t entries = 0;          // chain, type: bit e set where palette entry e was drawn
  uint64_t groups = 0;           // the chains drawn, counted from their starts

  void add_entry(int entry) {
    if (entry >= 0 && entry < 32) entries |= uint32_t{1} << entry;
  }
};

// True when the picture has a legend or a scale bar: its framing makes room for them.
bool has_picture_extras(const RunSettings& s);

// Before the picture's height: the legend's texts and how wide it is, and the shares
// of the picture's height kept for it (ZERB_Legend, across) and for the scale bar
// (ZERB_Bar, up). `end` ends a declaration in the scene's language.
void write_extras_room(OutStream& out, const RunSettings& s, const PictureKey& key,
                       std::string_view end);

// After the object: the legend and the scale bar, placed in the camera's plane through
// ZERB_Centre, along the axes of `axes`.
void write_extras(OutStream& out, const RunSettings& s, const PictureKey& key,
                  const ViewAxes& axes, std::string_view end);

}  // namespace zerb

#endif  // ZERB_TEXT_LEGEND_H_
