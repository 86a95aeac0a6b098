// Tests of the colours: sRGB to linear light, the maps' published tables and how a
// value picks an entry, and the chain palette.
#include "color/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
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

TEST(Color, ContrastByWcagsFormula) {
  const Srgb white = {1, 1, 1}, black = {0, 0, 0};
  EXPECT_DOUBLE_EQ(contrast_ratio(white, black), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(black, white), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(white, white), 1.0);
  // Mid grey: luminance 0.214041, so 1.05 / 0.264041 against white.
  EXPECT_NEAR(contrast_ratio({0.5f, 0.5f, 0.5f}, white), 3.9766, 1e-4);
  EXPECT_NEAR(relative_luminance({0, 1, 0}), 0.7152, 1e-9);
}

TEST(Color, BackgroundsByNameOrHexadecimal) {
  const struct {
    const char* text;
    std::optional<Srgb> color;
  } cases[] = {
      {"white", Srgb{1, 1, 1}},
      {"black", Srgb{0, 0, 0}},
      {"gray", Srgb{0.5f, 0.5f, 0.5f}},
      {"navy", Srgb{0.12f, 0.16f, 0.22f}},
      {"#FF0000", Srgb{1, 0, 0}},
      {"#00ff80", Srgb{0, 1, 128 / 255.f}},
      {"#aBcDeF", Srgb{0xAB / 255.f, 0xCD / 255.f, 0xEF / 255.f}},
      {"", std::nullopt},
      {"Navy", std::nullopt},
      {"grey", std::nullopt},
      {"#FFF", std::nullopt},
      {"#FF00000", std::nullopt},
      {"#FF00G0", std::nullopt},
      {"FF0000", std::nullopt},
      {"#-F0000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(background_named(c.text), c.color) << c.text;
  EXPECT_EQ(default_background(), *background_named("navy"));
}

// Every colour of both palettes against every named ground and a few others, the
// light, dark and middle ones where only one of white and black reaches 3:1.
TEST(Color, EveryPaletteColourKeepsItsContrastOnEveryGround) {
  const char* grounds[] = {"white", "black", "gray", "navy", "#FFFF00", "#3F3F3F", "#767676",
                           "#B0B0B0", "#0000FF", "#88CCEE"};
  for (const auto palette : {chain_palette(), type_palette()}) {
    for (const char* name : grounds) {
      const Srgb ground = *background_named(name);
      for (const Srgb& c : palette) {
        const Srgb kept = with_contrast(c, ground);
        const std::string shown = std::string(name) + " " + std::to_string(c.r) + " " +
                                  std::to_string(c.g) + " " + std::to_string(c.b);
        EXPECT_GE(contrast_ratio(kept, ground), kLeastContrast) << shown;
        // A colour that reaches it as it is stays as it is; one that did not moves no
        // further than it must.
        if (contrast_ratio(c, ground) >= kLeastContrast) {
          EXPECT_EQ(kept, c) << shown;
        } else {
          EXPECT_LT(contrast_ratio(kept, ground), kLeastContrast + 0.05) << shown;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zerb
