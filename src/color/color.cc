// Colour conversions, colour maps and the chain palette.
#include "color/color.h"

#include <algorithm>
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
constexpr std::string_view kTypeLabels[] = {
    "undefined", "soma", "axon", "basal dendrite", "apical dendrite",
    "types 5, 9, ...", "types 6, 10, ...", "types 7, 11, ...", "types 8, 12, ...",
};
static_assert(std::size(kTypeLabels) == std::size(kTypePalette));

}  // namespace

std::span<const Srgb> type_palette() { return kTypePalette; }

std::string_view type_entry_label(int entry) {
  return entry >= 0 && entry < static_cast<int>(std::size(kTypeLabels)) ? kTypeLabels[entry] : "";
}

int type_entry(int32_t type) {
  if (type >= 0 && type < kNamedTypes) return type;
  // Custom and negative types share the rest, in turn.
  const int64_t custom = std::abs(static_cast<int64_t>(type)) - kNamedTypes;
  constexpr int kCustom = static_cast<int>(std::size(kTypePalette)) - kNamedTypes;
  return kNamedTypes + static_cast<int>((custom % kCustom + kCustom) % kCustom);
}

double relative_luminance(const Srgb& c) {
  const LinearRgb l = to_linear(c);
  return 0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b;
}

double contrast_ratio(const Srgb& a, const Srgb& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// `c` moved a share `t` of the way to `to`, rounded to the 6 decimals a scene writes
// its colours at, so that the colour written is the colour measured.
Srgb mixed(const Srgb& c, const Srgb& to, double t) {
  auto channel = [t](float a, float b) {
    return static_cast<float>(std::round((a + t * (b - a)) * 1e6) / 1e6);
  };
  return {channel(c.r, to.r), channel(c.g, to.g), channel(c.b, to.b)};
}

// The least share of the way from `c` to `to` that reaches the contrast, to 1/4096.
Srgb mixed_to_contrast(const Srgb& c, const Srgb& to, const Srgb& ground) {
  double low = 0, high = 1;  // high reaches it: its caller made sure
  for (int i = 0; i < 12; ++i) {
    const double mid = (low + high) / 2;
    (contrast_ratio(mixed(c, to, mid), ground) >= kLeastContrast ? high : low) = mid;
  }
  return mixed(c, to, high);
}

struct NamedBackground {
  std::string_view name;
  Srgb color;
};

constexpr NamedBackground kBackgrounds[] = {
    {.name = "white", .color = {1, 1, 1}},
    {.name = "black", .color = {0, 0, 0}},
    {.name = "gray", .color = {0.5f, 0.5f, 0.5f}},
    {.name = "navy", .color = {0.12f, 0.16f, 0.22f}},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Srgb with_contrast(const Srgb& c, const Srgb& ground) {
  if (contrast_ratio(c, ground) >= kLeastContrast) return c;
  constexpr Srgb kWhite = {1, 1, 1}, kBlack = {0, 0, 0};
  const bool lighter = relative_luminance(c) >= relative_luminance(ground);
  const Srgb& own_side = lighter ? kWhite : kBlack;
  const Srgb& other_side = lighter ? kBlack : kWhite;
  // Against any ground, white or black reaches 3:1.
  const Srgb& to = contrast_ratio(own_side, ground) >= kLeastContrast ? own_side : other_side;
  return mixed_to_contrast(c, to, ground);
}

std::optional<Srgb> background_named(std::string_view text) {
  for (const NamedBackground& b : kBackgrounds) {
    if (b.name == text) return b.color;
  }
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  float channels[3];
  for (int k = 0; k < 3; ++k) {
    const int high = hex_digit(text[1 + 2 * k]), low = hex_digit(text[2 + 2 * k]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[k] = static_cast<float>(high * 16 + low) / 255.f;
  }
  return Srgb{channels[0], channels[1], channels[2]};
}

Srgb default_background() { return kBackgrounds[3].color; }

}  // namespace zerb
