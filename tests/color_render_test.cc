// Renders coloured scenes in POV-Ray 3.7 under a flat texture and reads the colours
// back: each large sphere shows its dot's colour, and a connector between two
// colours runs from one to the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "color/color.h"
#include "process_util.h"
#include "render_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr int kWidth = 480;
constexpr int kHeight = 80;

// Large spheres at x = 0, 6, 12 and 18 joined through small dots between them, so
// that no connector covers a large sphere's centre; a blank line after the third
// starts another group.
const char kDots[] =
    "0 0 0 1.5 1 0 0\n"
    "3 0 0 0.3 1 1 1\n"
    "6 0 0 1.5 0 0 1\n"
    "9 0 0 0.3 1 1 1\n"
    "12 0 0 1.5 0.2 0.8 0.1\n"
    "\n"
    "15 0 0 0.3 1 1 1\n"
    "18 0 0 1.5 0.5 0.5 0.5\n";
constexpr double kCentres[] = {0, 6, 12, 18};

// The including scene: a flat texture, so that a pixel is its colour, and an
// orthographic camera over the row of spheres.
std::string render_scene(bool pov37) {
  if (pov37) {
    return "#version 3.7;\n"
           "global_settings { assumed_gamma 1.0 }\n"
           "#declare Flat = texture { pigment { rgb 1 } finish { ambient 1 diffuse 0 } }\n"
           "#include \"scene\"\n"
           "camera { orthographic location <9, 0, -20> look_at <9, 0, 0> right x*24 up y*4 }\n"
           "object { YourThing }\n";
  }
  return "#version 1.0\n"
         "#declare Flat = texture { color red 1 green 1 blue 1 ambient 1 diffuse 0 }\n"
         "#include \"scene\"\n"
         "camera { orthographic location <9 0 -20> look_at <9 0 0> right <24 0 0> up <0 4 0> }\n"
         "object { YourThing }\n";
}

struct Picture {
  testing::Ppm ppm;
  // The colour at scene x, on the row's axis, from 0 to 255.
  Srgb at(double x) const {
    const int column = static_cast<int>((x - 9 + 12) / 24 * kWidth);
    const size_t i = 3 * (static_cast<size_t>(kHeight / 2) * kWidth + column);
    const float scale = 1.0f / static_cast<float>(ppm.maxval);
    return {ppm.samples[i] * scale, ppm.samples[i + 1] * scale, ppm.samples[i + 2] * scale};
  }
};

void expect_near(const Srgb& got, const Srgb& want, const std::string& what) {
  const float tolerance = 2.0f / 255;
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST(ColorRender, EachLargeSphereShowsItsDotsColour) {
  TempDir root;
  if (testing::povray_missing(root)) {
    GTEST_SKIP() << "povray is not installed: the coloured scenes were not rendered";
  }
  write_file(root.file("dots.zrb"), kDots);
  // The colours the four large spheres should show, mode by mode.
  const std::span<const Srgb> viridis = colormap_table(Colormap::kViridis);
  const std::span<const Srgb> palette = chain_palette();
  struct Mode {
    const char* name;
    std::vector<std::string> args;
    std::vector<Srgb> colors;
  };
  const Mode modes[] = {
      {"rgb", {"--color", "rgb"}, {{1, 0, 0}, {0, 0, 1}, {0.2f, 0.8f, 0.1f}, {0.5f, 0.5f, 0.5f}}},
      // Value 5 of the large dots is 1, 0, 0.2 and 0.5, in a range of 0 to 1.
      {"value", {"--color=value", "--range=0:1"},
       {viridis[255], viridis[0], viridis[51], viridis[128]}},
      {"chain", {"--color=chain"}, {palette[0], palette[0], palette[0], palette[1]}},
  };
  std::vector<std::string> dirs;
  for (const Mode& m : modes) {
    for (const bool pov37 : {false, true}) {
      const std::string dir = root.file(std::string(m.name) + (pov37 ? "_pov37" : "_classic"));
      std::filesystem::create_directory(dir);
      std::vector<std::string> args = m.args;
      args.insert(args.end(), {"/tFlat", "/qt", "-i", root.file("dots.zrb"), "-o", "scene"});
      if (pov37) args.push_back("--pov37");
      ASSERT_EQ(testing::run_zerb_binary(args, dir).exit_code, 0) << dir;
      write_file(dir + "/render.pov", render_scene(pov37));
      dirs.push_back(dir);
    }
  }
  testing::render_in(root, dirs,
                     "+Irender.pov +Orender.ppm +FP +W" + std::to_string(kWidth) + " +H" +
                         std::to_string(kHeight) + " -A");
  size_t next = 0;
  for (const Mode& m : modes) {
    for (const bool pov37 : {false, true}) {
      const std::string& dir = dirs[next++];
      Picture picture;
      ASSERT_TRUE(testing::read_ppm(read_file(dir + "/render.ppm"), picture.ppm))
          << dir << "\n" << read_file(dir + "/log");
      EXPECT_TRUE(!pov37 || testing::warnings_in(read_file(dir + "/log")).empty()) << dir;
      for (size_t i = 0; i < std::size(kCentres); ++i) {
        expect_near(picture.at(kCentres[i]), m.colors[i], dir + " sphere " + std::to_string(i));
      }
    }
  }
}

// Between a red dot and a blue one the 3.7 connector's colour moves from red to
// blue without turning back.
TEST(ColorRender, AGradientRunsAlongTheConnector) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  write_file(root.file("dots.zrb"), "0 0 0 1 1 0 0\n18 0 0 1 0 0 1\n");
  ASSERT_EQ(testing::run_zerb_binary({"--pov37", "--color=rgb", "/tFlat", "/qt", "-i",
                                      "dots.zrb", "-o", "scene"},
                                     root.path())
                .exit_code,
            0);
  write_file(root.file("render.pov"), render_scene(true));
  testing::render_in(root, {root.path()},
                     "+Irender.pov +Orender.ppm +FP +W" + std::to_string(kWidth) + " +H" +
                         std::to_string(kHeight) + " -A");
  Picture picture;
  ASSERT_TRUE(testing::read_ppm(read_file(root.file("render.ppm")), picture.ppm))
      << read_file(root.file("log"));
  // The ends of the spheres beyond the connector show the dots' own colours.
  expect_near(picture.at(-0.5), {1, 0, 0}, "the red end");
  expect_near(picture.at(18.5), {0, 0, 1}, "the blue end");
  Srgb last = picture.at(0);
  for (double x = 0.5; x <= 18; x += 0.5) {
    const Srgb c = picture.at(x);
    EXPECT_LE(c.r, last.r + 1e-6f) << x;
    EXPECT_GE(c.b, last.b - 1e-6f) << x;
    last = c;
  }
  EXPECT_GT(picture.at(9).r, 0.2f);  // the middle is a blend, not a jump
  EXPECT_GT(picture.at(9).b, 0.2f);
}

}  // namespace
}  // namespace zerb
