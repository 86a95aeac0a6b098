// Colour conversions, colour maps and the chain palette.
#include "color/color.h"

#include <cmath>
#include <cstdlib>

#include "color/colormap_tables.h"

namespace zerb {

namespace {

constexpr std::string_view kMapNames[] = {"viridis", "magma", "plasma", "cividis", "turbo", "gray"};

// Paul Tol's muted scheme: nine colours that stay apart under every common colour
// vision deficiency, and against a dark or light background.
constexpr Srgb kChainPalette[] = {
    {0x88 / 255.f, 0xCC / 255.f, 0xEE / 255.f}, {0xCC / 255.f, 0x66 / 255.f, 0x77 / 255.f},
    {0xDD / 255.f, 0xCC / 255.f, 0x77 / 255.f}, {0x11 / 255.f, 0x77 / 255.f, 0x33 / 255.f},
    {0x33 / 255.f, 0x22 / 255.f, 0x88 / 255.f}, {0xAA / 255.f, 0x44 / 255.f, 0x99 / 255.f},
    {0x44 / 255.f, 0xAA / 255.f, 0x99 / 255.f}, {0x99 / 255.f, 0x99 / 255.f, 0x33 / 255.f},
    {0x88 / 255.f, 0x22 / 255.f, 0x55 / 255.f},
};

// The gray map: 256 even steps from black to white.
constexpr struct GrayTable {
  Srgb entries[kColormapEntries] = {};
  constexpr GrayTable() {
    for (int i = 0; i < kColormapEntries; ++i) {
      const float v = static_cast<float>(i) / (kColormapEntries - 1);
      entries[i] = {v, v, v};
    }
  }
} kGray;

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

std::span<const Srgb> colormap_table(Colormap map) {
  const Srgb* table = kGray.entries;
  switch (map) {
    case Colormap::kViridis: table = kViridisTable; break;
    case Colormap::kMagma: table = kMagmaTable; break;
    case Colormap::kPlasma: table = kPlasmaTable; break;
    case Colormap::kCividis: table = kCividisTable; break;
    case Colormap::kTurbo: table = kTurboTable; break;
    case Colormap::kGray: break;
  }
  return std::span(table, kColormapEntries);
}

int colormap_entry(double t) {
  // A listed map of 256 entries takes entry floor(256 t), the last for t = 1.
  if (t >= 1.0) return kColormapEntries - 1;
  if (t > 0.0) return static_cast<int>(t * kColormapEntries);
  return 0;
}

std::span<const Srgb> chain_palette() { return kChainPalette; }

namespace {

// Types 0 to 4 as neuron morphologies name them, then custom ones, which repeat the
// last four colours.
constexpr Srgb kTypePalette[] = {
    {0xBB / 255.f, 0xBB / 255.f, 0xBB / 255.f},  // 0 undefined: grey
    {0xDD / 255.f, 0xCC / 255.f, 0x77 / 255.f},  // 1 soma: sand
    {0x44 / 255.f, 0x77 / 255.f, 0xAA / 255.f},  // 2 axon: blue
    {0xCC / 255.f, 0x66 / 255.f, 0x77 / 255.f},  // 3 basal dendrite: rose
    {0xAA / 255.f, 0x44 / 255.f, 0x99 / 255.f},  // 4 apical dendrite: purple
    {0x11 / 255.f, 0x77 / 255.f, 0x33 / 255.f},  // 5 and on, custom: green
    {0x88 / 255.f, 0xCC / 255.f, 0xEE / 255.f},  // cyan
    {0x99 / 255.f, 0x99 / 255.f, 0x33 / 255.f},  // olive
    {0x33 / 255.f, 0x22 / 255.f, 0x88 / 255.f},  // indigo
};
constexpr int kNamedTypes = 5;

}  // namespace

std::span<const Srgb> type_palette() { return kTypePalette; }

int type_entry(int32_t type) {
  if (type >= 0 && type < kNamedTypes) return type;
  // Custom and negative types share the rest, in turn.
  const int64_t custom = std::abs(static_cast<int64_t>(type)) - kNamedTypes;
  constexpr int kCustom = static_cast<int>(std::size(kTypePalette)) - kNamedTypes;
  return kNamedTypes + static_cast<int>((custom % kCustom + kCustom) % kCustom);
}

namespace {

// One row a residue class, at the place its ResidueClass names.
constexpr Srgb kResiduePalette[] = {
    {0xBB / 255.f, 0xBB / 255.f, 0xBB / 255.f},  // other: grey
    {0xDD / 255.f, 0xCC / 255.f, 0x77 / 255.f},  // hydrophobic: sand
    {0x11 / 255.f, 0x77 / 255.f, 0x33 / 255.f},  // polar: green
    {0x44 / 255.f, 0x77 / 255.f, 0xAA / 255.f},  // positive: blue
    {0xCC / 255.f, 0x66 / 255.f, 0x77 / 255.f},  // negative: rose
    {0xAA / 255.f, 0x44 / 255.f, 0x99 / 255.f},  // nucleotide: purple
};

}  // namespace

std::span<const Srgb> residue_palette() { return kResiduePalette; }

}  // namespace zerb
