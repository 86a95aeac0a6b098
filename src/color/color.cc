// Colour conversions, colour maps and the chain palette.
#include "color/color.h"

#include <cmath>

#include "color/colormap_tables.h"

namespace zerb {

namespace {

constexpr std::string_view kMapNames[] = {"viridis", "magma", "plasma", "cividis", "turbo", "gray"};

// Paul Tol's muted scheme: nine colours that stay apart under every common colour
// vision deficiency, and against a dark or light background.
constexpr Srgb kChainPalette[kChainColors] = {
    {0x88 / 255.f, 0xCC / 255.f, 0xEE / 255.f}, {0xCC / 255.f, 0x66 / 255.f, 0x77 / 255.f},
    {0xDD / 255.f, 0xCC / 255.f, 0x77 / 255.f}, {0x11 / 255.f, 0x77 / 255.f, 0x33 / 255.f},
    {0x33 / 255.f, 0x22 / 255.f, 0x88 / 255.f}, {0xAA / 255.f, 0x44 / 255.f, 0x99 / 255.f},
    {0x44 / 255.f, 0xAA / 255.f, 0x99 / 255.f}, {0x99 / 255.f, 0x99 / 255.f, 0x33 / 255.f},
    {0x88 / 255.f, 0x22 / 255.f, 0x55 / 255.f},
};

const Srgb* table_of(Colormap map) {
  switch (map) {
    case Colormap::kViridis: return kViridisTable;
    case Colormap::kMagma: return kMagmaTable;
    case Colormap::kPlasma: return kPlasmaTable;
    case Colormap::kCividis: return kCividisTable;
    case Colormap::kTurbo: return kTurboTable;
    case Colormap::kGray: break;
  }
  return nullptr;
}

}  // namespace

double srgb_to_linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

LinearRgb to_linear(const Srgb& c) {
  return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
}

std::optional<Colormap> colormap_named(std::string_view name) {
  for (size_t i = 0; i < std::size(kMapNames); ++i) {
    if (kMapNames[i] == name) return Colormap(i);
  }
  return std::nullopt;
}

std::string_view colormap_name(Colormap map) { return kMapNames[static_cast<size_t>(map)]; }

Srgb colormap_color(Colormap map, double t) {
  // A listed map of 256 entries takes entry floor(256 t), the last for t = 1.
  int i = 0;
  if (t >= 1.0) {
    i = kColormapEntries - 1;
  } else if (t > 0.0) {
    i = static_cast<int>(t * kColormapEntries);
  }
  if (const Srgb* table = table_of(map)) return table[i];
  const float v = static_cast<float>(i) / (kColormapEntries - 1);
  return {v, v, v};
}

Srgb chain_color(uint64_t index) { return kChainPalette[index % kChainColors]; }

}  // namespace zerb
