// Tests of the shapes shared out among threads: every language and option gives
// the scene, console text and counts of the pass that writes them all itself,
// at chunk edges anywhere.
#include "text/shape_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pass_util.h"

namespace zerb {
namespace {

// Dots of every kind a language treats apart: equal and unequal radii, radius
// 0, negative radii, one sphere inside the next, repeated points, breaks (one
// blank line or two), comments, and values that low precisions round away;
// `colors`: each dot line ends in an rgb colour.
std::string random_dots(std::mt19937& rng, int lines, bool colors = false) {
  std::uniform_real_distribution<double> step(-2.0, 2.0);
  std::uniform_int_distribution<int> pick(0, 99);
  const char* const radii[] = {"1", "0.5", "0", "-1", "2.5", "0.0004", "3", "1"};
  std::string text;
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < lines; ++i) {
    const int u = pick(rng);
    if (u < 6) {
      text += "\n";
      continue;
    }
    if (u < 8) {
      text += "; a comment\n";
      continue;
    }
    if (u >= 12) {  // else the same point again
      x += step(rng);
      y += step(rng) / 100;
      z += step(rng) / 10000;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%.4f %.4f %.5f %s", x, y, z, radii[pick(rng) % 8]);
    text += line;
    if (colors) {
      // Runs of one colour, as a texture may be shared along them, and changes.
      const double red = pick(rng) < 70 ? 0.25 : pick(rng) / 99.0;
      const double green = red == 0.25 ? 0.5 : pick(rng) / 99.0;
      std::snprintf(line, sizeof line, " %.2f %.2f 0.5", red, green);
      text += line;
    }
    text += "\n";
  }
  return text;
}

TEST(ShapeWriter, SharedShapesWriteTheSceneOfOneThread) {
  struct Case {
    const char* name;
    void (*set)(RunSettings&);
    bool colors = false;  // the dot lines give rgb colours
  };
  const Case cases[] = {
      {"POV-Ray", [](RunSettings&) {}},
      {"POV-Ray, new composite at each break",
       [](RunSettings& s) { s.multiple_composites = true; }},
      {"POV-Ray spheres only", [](RunSettings& s) { s.spheres_only = true; }},
      {"POV-Ray cylinders, closed, bounds",
       [](RunSettings& s) { s.cylinders_only = s.close_chain = s.bounds = true; }},
      {"POV-Ray primitives, sphere bounds, transforms",
       [](RunSettings& s) {
         s.sphere_primitives = s.sphere_bounds = s.pre_texture_transforms = true;
       }},
      {"POV-Ray at precision 1", [](RunSettings& s) { s.precision = 1; }},
      {"POV-Ray bounds only", [](RunSettings& s) { s.bounds_only = true; }},
      {"Vivid", [](RunSettings& s) { s.format = FORMAT_VIVID; }},
      {"Vivid connectors only, at precision 0",
       [](RunSettings& s) {
         s.format = FORMAT_VIVID;
         s.connectors_only = true;
         s.precision = 0;
       }},
      {"PolyRay", [](RunSettings& s) { s.format = FORMAT_POLYRAY; }},
      {"PolyRay union",
       [](RunSettings& s) {
         s.format = FORMAT_POLYRAY;
         s.polyray_type = 2;
         s.close_chain = true;
       }},
      {"PolyRay union of connectors",
       [](RunSettings& s) {
         s.format = FORMAT_POLYRAY;
         s.polyray_type = 2;
         s.connectors_only = true;
       }},
      {"3.7", [](RunSettings& s) { s.format = FORMAT_POV37; }},
      {"3.7 at precision 0, closed",
       [](RunSettings& s) {
         s.format = FORMAT_POV37;
         s.precision = 0;
         s.close_chain = true;
       }},
      {"3.7 connectors only, new composites",
       [](RunSettings& s) {
         s.format = FORMAT_POV37;
         s.connectors_only = s.multiple_composites = true;
       }},
      {.name = "POV-Ray, rgb colours",
       .set = [](RunSettings& s) { s.color = ColorMode::kRgb; },
       .colors = true},
      {.name = "POV-Ray, chain colours, new composites",
       .set = [](RunSettings& s) {
         s.color = ColorMode::kChain;
         s.multiple_composites = true;
       }},
      {.name = "3.7, rgb colours",
       .set = [](RunSettings& s) {
         s.format = FORMAT_POV37;
         s.color = ColorMode::kRgb;
       },
       .colors = true},
      {.name = "3.7 cylinders, chain colours",
       .set = [](RunSettings& s) {
         s.format = FORMAT_POV37;
         s.color = ColorMode::kChain;
         s.cylinders_only = true;
       }},
  };
  std::mt19937 rng(20261224);
  for (int file = 0; file < 12; ++file) {
    const std::string plain = random_dots(rng, 1 + file * 9);
    const std::string colored = random_dots(rng, 1 + file * 9, true);
    for (const Case& c : cases) {
      const std::string& dots = c.colors ? colored : plain;
      RunSettings s;
      c.set(s);
      s.quiet = file % 3 == 0;
      const PassRun alone = run_pass(dots, s, SIZE_MAX, ShapePlan{0, 1});
      for (size_t chunk : {1u, 2u, 3u, 7u}) {
        const PassRun shared = run_pass(dots, s, SIZE_MAX, ShapePlan{3, chunk});
        const std::string where = std::string(c.name) + ", file " + std::to_string(file) +
                                  ", chunks of " + std::to_string(chunk);
        ASSERT_EQ(shared.scene, alone.scene) << where << "\n" << dots;
        EXPECT_EQ(shared.console, alone.console) << where;
        EXPECT_EQ(shared.dot_counter, alone.dot_counter) << where;
        EXPECT_EQ(shared.collapse.connectors, alone.collapse.connectors) << where;
        EXPECT_EQ(shared.collapse.spheres, alone.collapse.spheres) << where;
        EXPECT_EQ(shared.collapse.needed, alone.collapse.needed) << where;
      }
    }
  }
}

// A scene too large for the chunks in flight: the pass waits for its helpers'
// writes and formats chunks itself, in any order the threads finish them.
TEST(ShapeWriter, ManyChunksKeepTheirOrder) {
  std::mt19937 rng(7);
  const std::string dots = random_dots(rng, 20000);
  RunSettings s;
  s.quiet = true;
  const PassRun alone = run_pass(dots, s, SIZE_MAX, ShapePlan{0, 1});
  for (int helpers : {1, 2, 5}) {
    EXPECT_EQ(run_pass(dots, s, SIZE_MAX, ShapePlan{helpers, 5}).scene, alone.scene) << helpers;
  }
}

}  // namespace
}  // namespace zerb
