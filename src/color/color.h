// Colours of dots: as the user gives them (sRGB), in the linear light renderers
// compute in, from a value through a colour map, or from a chain's place.
#ifndef ZERB_COLOR_COLOR_H_
#define ZERB_COLOR_COLOR_H_

#include <cstdint>
#include <optional>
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

// The entry of `map` for `t` from 0 to 1: one of its 256 colours, the way a
// listed map is read (t below 0 or above 1 takes the end colours).
Srgb colormap_color(Colormap map, double t);

// The colour of the chain or group counted `index` from 0: a qualitative palette
// that colour-blind eyes tell apart, repeated after its last colour.
Srgb chain_color(uint64_t index);
inline constexpr int kChainColors = 9;

}  // namespace zerb

#endif  // ZERB_COLOR_COLOR_H_
