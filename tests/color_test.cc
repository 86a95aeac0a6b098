// Tests of the colours: sRGB to linear light, the maps' published tables and how a
// value picks an entry, and the chain palette.
#include "color/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace zerb {
namespace {

TEST(Color, SrgbToLinear) {
  EXPECT_EQ(srgb_to_linear(0.0), 0.0);
  EXPECT_DOUBLE_EQ(srgb_to_linear(1.0), 1.0);
  EXPECT_DOUBLE_EQ(srgb_to_linear(0.04045), 0.04045 / 12.92);  // the linear segment's end
  EXPECT_NEAR(srgb_to_linear(0.5), 0.214041, 1e-6);
  // The classic texture's colour and its linear form in the 3.7 text.
  EXPECT_NEAR(srgb_to_linear(0.556863), 0.270498, 1e-6);
}

TEST(Color, MapsAndEntries) {
  const struct {
    double t;
    int entry;
  } cases[] = {{-1, 0},      {0, 0},   {1.0 / 256, 1}, {0.5, 128},
               {0.999, 255}, {1, 255}, {7, 255},       {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(colormap_entry(c.t), c.entry) << c.t;
  // The ends of the published tables.
  const Srgb viridis0 = colormap_table(Colormap::kViridis)[0];
  EXPECT_FLOAT_EQ(viridis0.r, 0.267004f);
  EXPECT_FLOAT_EQ(viridis0.b, 0.329415f);
  EXPECT_FLOAT_EQ(colormap_table(Colormap::kMagma)[255].b, 0.749504f);
  EXPECT_EQ(colormap_table(Colormap::kGray)[255], (Srgb{1, 1, 1}));
  EXPECT_EQ(colormap_table(Colormap::kGray)[0], (Srgb{0, 0, 0}));
  for (const char* name : {"viridis", "magma", "plasma", "cividis", "turbo", "gray"}) {
    const auto map = colormap_named(name);
    ASSERT_TRUE(map.has_value()) << name;
    EXPECT_EQ(colormap_name(*map), name);
    EXPECT_EQ(colormap_table(*map).size(), 256u);
  }
  EXPECT_FALSE(colormap_named("jet").has_value());
}

TEST(Color, ChainPaletteHasEightOrMoreDistinctColours) {
  std::set<std::tuple<float, float, float>> distinct;
  for (const Srgb& c : chain_palette()) distinct.insert({c.r, c.g, c.b});
  EXPECT_GE(distinct.size(), 8u);
  EXPECT_EQ(distinct.size(), chain_palette().size());
}

}  // namespace
}  // namespace zerb
