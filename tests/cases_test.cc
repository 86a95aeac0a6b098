// Whole runs of the zerb binary compared byte for byte with kept expected files.
//
// Each folder tests/cases/<case>/ holds:
//   args              the case's arguments, one a line (may be empty); the runner
//                     adds "-i dots.zrb -o scene" after them
//   dots.zrb          the dot file
//   scene.expected    the whole scene file; absent when the run leaves no scene file
//   console.expected  every byte written to standard output
//   exit_code         the exit status, as a decimal number
// The run happens in a fresh temporary folder holding only dots.zrb.
//
// ZERB_UPDATE_CASES=1 rewrites the three expected files from the program's output;
// read every changed file against the description before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "cases_util.h"
#include "process_util.h"

namespace zerb {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::run_zerb_binary;
using testing::SceneCase;
using testing::TempDir;
using testing::write_file;

class SceneCaseTest : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneCaseTest, MatchesItsExpectedFiles) {
  const SceneCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("dots.zrb"), read_file(c.dir + "/dots.zrb"));
  const auto r = run_zerb_binary(testing::case_command(c), dir.path());
  const bool has_scene = file_exists(dir.file("scene"));
  const std::string scene = has_scene ? read_file(dir.file("scene")) : "";
  if (std::getenv("ZERB_UPDATE_CASES") != nullptr) {
    write_file(c.dir + "/console.expected", r.output);
    write_file(c.dir + "/exit_code", std::to_string(r.exit_code) + "\n");
    if (has_scene) {
      write_file(c.dir + "/scene.expected", scene);
    } else {
      std::remove((c.dir + "/scene.expected").c_str());
    }
    return;
  }
  EXPECT_EQ(r.exit_code, std::atoi(read_file(c.dir + "/exit_code").c_str()));
  EXPECT_EQ(r.output, read_file(c.dir + "/console.expected"));
  const bool want_scene = file_exists(c.dir + "/scene.expected");
  ASSERT_EQ(has_scene, want_scene);
  if (want_scene) {
    EXPECT_EQ(scene, read_file(c.dir + "/scene.expected"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneCaseTest, ::testing::ValuesIn(testing::load_scene_cases()),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                           return info.param.name;
                         });

// A longer dot file with chains of equal and different radii, single and double
// breaks, comments, dots of radius 0 and steps of length 0, and what its scene
// must hold.
struct LargerFile {
  std::string dots;
  int64_t shown_spheres = 0;     // POV-Ray spheres: dots of nonzero radius
  int64_t dots_total = 0;
  int64_t drawn_steps = 0;       // dot steps of nonzero length
  int64_t povray_connectors = 0; // those not a cylinder of radius 0
  int64_t groups = 1;
};

LargerFile larger_file() {
  LargerFile f;
  std::mt19937 rng(7);
  int x = 0;
  int y = 0;
  double radius = 1;
  double prev_radius = 0;
  std::string last_x;  // the text of the last dot's x
  for (int i = 0; i < 3000; ++i) {
    const unsigned pick = rng() % 100;
    const bool have_dot = !last_x.empty();
    if (pick < 4 && have_dot) {
      f.dots += "\n";
      ++f.groups;
      if (pick < 1) {
        f.dots += "\n";  // an empty group between the two
        ++f.groups;
      }
      continue;
    }
    if (pick < 8) {
      f.dots += "; note " + std::to_string(i) + "\n";
      continue;
    }
    const bool same_place = pick < 12 && have_dot;
    std::string xs;
    if (same_place) {
      // Spelled unlike the dot before, which would be a repeated dot.
      xs = last_x == std::to_string(x) ? std::to_string(x) + ".0" : std::to_string(x);
    } else {
      x += 3;
      y = static_cast<int>(rng() % 7);
      xs = std::to_string(x);
      if (pick < 40) radius = 0.5 + (rng() % 4) * 0.25;
      if (pick < 16) radius = 0;
    }
    f.dots += xs + " " + std::to_string(y) + " 0 " + std::to_string(radius) + "\n";
    ++f.dots_total;
    if (radius != 0) ++f.shown_spheres;
    if (have_dot && !same_place) {
      ++f.drawn_steps;
      if (radius != 0 || prev_radius != 0) ++f.povray_connectors;
    }
    last_x = xs;
    prev_radius = radius;
  }
  // A last dot far off, with a cone to it: the file never ends on a blank line.
  f.dots += "100000 0 0 1\n";
  ++f.dots_total;
  ++f.shown_spheres;
  ++f.drawn_steps;
  ++f.povray_connectors;
  return f;
}

int64_t count(const std::string& text, const std::string& piece) {
  int64_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

bool braces_balance(const std::string& text) {
  int64_t depth = 0;
  for (char ch : text) {
    if (ch == '{') ++depth;
    if (ch == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

TEST(LargerScene, HoldsOneSpherePerDotAndOneConnectorPerStep) {
  const LargerFile f = larger_file();
  TempDir dir;
  write_file(dir.file("dots.zrb"), f.dots);

  auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "scene"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string scene = read_file(dir.file("scene"));
  EXPECT_TRUE(braces_balance(scene));
  EXPECT_EQ(count(scene, "         quadric {\n            Dot\n"), f.shown_spheres);
  EXPECT_EQ(count(scene, "      object {\n         Connector_1\n") +
                count(scene, "      object {\n         quadric { Connector_2 }\n"),
            f.povray_connectors);
  EXPECT_EQ(count(scene, "   composite {\n"), f.groups);
  EXPECT_EQ(count(scene, "      bounded_by {"), f.groups);

  r = run_zerb_binary({"/qt", "/pr2", "-i", "dots.zrb", "-o", "scene"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  scene = read_file(dir.file("scene"));
  EXPECT_TRUE(braces_balance(scene));
  EXPECT_EQ(count(scene, "\n   object { sphere "), 1);  // the first sphere only
  EXPECT_EQ(count(scene, "\n+  object { sphere "), f.dots_total - 1);
  EXPECT_EQ(count(scene, "\n   object { cone "), 1);  // the first step
  EXPECT_EQ(count(scene, "\n+  object { cone "), f.drawn_steps - 1);
}

}  // namespace
}  // namespace zerb
