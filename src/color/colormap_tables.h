// The published tables of the colour maps, 256 entries each.
#ifndef ZERB_COLOR_COLORMAP_TABLES_H_
#define ZERB_COLOR_COLORMAP_TABLES_H_

#include "color/color.h"

namespace zerb {

inline constexpr int kColormapEntries = 256;

extern const Srgb kViridisTable[kColormapEntries];
extern const Srgb kMagmaTable[kColormapEntries];
extern const Srgb kPlasmaTable[kColormapEntries];
extern const Srgb kCividisTable[kColormapEntries];
extern const Srgb kTurboTable[kColormapEntries];

}  // namespace zerb

#endif  // ZERB_COLOR_COLORMAP_TABLES_H_
