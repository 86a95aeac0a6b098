// Colours of dots: as the user gives them (sRGB), in the linear light renderers
// compute in, from a value through a colour map, or from a chain's place.
#ifndef ZERB_COLOR_COLOR_H_
#define ZERB_COLOR_COLOR_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zerb {

// Red, green and blue from 0 to 1, as a colour picker gives them.
struct Srgb {
  float r = 0, g = 0, b = 0;
  bool operator==(const Srgb&) const = default;
};

// The same colour in linear light.
struct LinearRgb {
  double r = 0, g = 0, b = 0;
};

// The sRGB transfer function undone, channel by channel.
double srgb_to_linear(double channel);
LinearRgb to_linear(const Srgb& c);

enum class Colormap { kViridis, kMagma, kPlasma, kCividis, kTurbo, kGray };

// The map of `name` ("viridis", ...), or nothing for an unknown name.
std::optional<Colormap> colormap_named(std::string_view name);
std::string_view colormap_name(Colormap map);

// The 256 colours of `map`, darkest (or first) to last.
std::span<const Srgb> colormap_table(Colormap map);

// The entry of a 256-colour map for `t` from 0 to 1, the way a listed map is read
// (t below 0 or above 1 takes the end colours).
int colormap_entry(double t);

// The qualitative palette of chains and groups, which colour-blind eyes tell apart:
// chain `index` (from 0) takes entry index % its size.
std::span<const Srgb> chain_palette();

// The colours of SWC sample types: 0 undefined, 1 soma, 2 axon, 3 basal dendrite,
// 4 apical dendrite, then custom types; the entry of type `type`.
std::span<const Srgb> type_palette();
int type_entry(int32_t type);
// What the type palette's entry `entry` stands for, as a key names it: "soma", ...
std::string_view type_entry_label(int entry);

// The relative luminance of `c` and the contrast of two colours, (L1 + 0.05) /
// (L2 + 0.05) with L1 the lighter, as WCAG defines them: 1 to 21.
double relative_luminance(const Srgb& c);
double contrast_ratio(const Srgb& a, const Srgb& b);

// The least contrast a palette colour keeps against the picture's ground.
inline constexpr double kLeastContrast = 3.0;

// `c`, or where its contrast against `ground` is below kLeastContrast, the nearest
// mix of it with white or black that reaches it: towards the side of the ground
// `c` stands on, or the other where that side cannot.
Srgb with_contrast(const Srgb& c, const Srgb& ground);

// The picture's ground named on the command line: "white", "black", "gray", "navy",
// or "#RRGGBB" in hexadecimal digits of either case; nothing for another text.
std::optional<Srgb> background_named(std::string_view text);

// The navy ground a picture has when none is named.
Srgb default_background();

}  // namespace zerb

#endif  // ZERB_COLOR_COLOR_H_
