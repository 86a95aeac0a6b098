// Renders every POV-Ray scene of the whole-scene cases in POV-Ray 3.7, which reads
// the older scene syntax under "#version 1.0", and fails on any parse error; the
// scenes in the language of 3.7 must parse without a single warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cases_util.h"
#include "connector_util.h"
#include "process_util.h"
#include "render_util.h"

namespace zerb {
namespace {

using testing::file_exists;
using testing::povray_missing;
using testing::read_file;
using testing::render_in;
using testing::SceneCase;
using testing::TempDir;
using testing::warnings_in;
using testing::write_file;

// A picture small enough to check only that the scene renders.
const std::string kSmallPicture = " +Orender.png +FN +W32 +H24 -A";
const std::string kRenderPov = "+Irender.pov" + kSmallPicture;

// The including scene: the case's object under a camera and a light. Scenes written
// without declarations get them here, and a texture name of the case's own gets a
// texture of that name.
std::string render_scene(const SceneCase& c) {
  std::string text = "#version 1.0\n";
  if (testing::case_has_option(c, "d")) {
    text += language_text(settings_for(FORMAT_POVRAY), [](SceneText& t) { t.declarations(); });
  }
  const std::string texture = testing::case_option_value(c, 't', "ZERB_Texture");
  if (texture != "ZERB_Texture") {
    text += "#declare " + texture + " = texture { color red 0.8 green 0.3 blue 0.2 }\n";
  }
  text += "#include \"scene\"\n";
  text += "camera { location <0 0 -40> look_at <0 0 0> }\n";
  text += "light_source { <30 30 -30> color red 1 green 1 blue 1 }\n";
  text += "object { " + testing::case_option_value(c, 'n', "YourThing") + " }\n";
  return text;
}

// A standalone scene brings its own camera and is not for including: the
// standalone render test reads it as it is.
bool standalone(const SceneCase& c) { return testing::case_has_option(c, "-standalone"); }

bool renders(const SceneCase& c) {
  if (!testing::case_is_povray(c) || testing::case_has_option(c, "bo")) return false;
  if (standalone(c)) return false;
  if (std::atoi(read_file(c.dir + "/exit_code").c_str()) != 0) return false;
  if (!file_exists(c.dir + "/scene.expected")) return false;
  const std::string name = testing::case_option_value(c, 'n', "YourThing");
  return read_file(c.dir + "/scene.expected").find("#declare " + name + " =") !=
         std::string::npos;
}

// The render in `dir` ended well and without a parse error; returns its log.
std::string expect_rendered(const std::string& name, const std::string& dir) {
  const std::string log = read_file(dir + "/log");
  EXPECT_EQ(std::atoi(read_file(dir + "/status").c_str()), 0) << name << "\n" << log;
  EXPECT_EQ(log.find("Parse Error"), std::string::npos) << name << "\n" << log;
  EXPECT_TRUE(file_exists(dir + "/render.png")) << name;
  return log;
}

TEST(Render, EveryPovRaySceneParsesAndRenders) {
  TempDir root;
  if (povray_missing(root)) {
    GTEST_SKIP() << "povray is not installed: the POV-Ray scenes were not rendered "
                    "(apt-get install povray; CI installs it)";
  }
  std::vector<SceneCase> rendered;
  std::vector<std::string> dirs;
  for (const SceneCase& c : testing::load_scene_cases()) {
    if (!renders(c)) continue;
    const std::string dir = root.file(c.name);
    std::filesystem::create_directory(dir);
    write_file(dir + "/scene", read_file(c.dir + "/scene.expected"));
    write_file(dir + "/render.pov", render_scene(c));
    rendered.push_back(c);
    dirs.push_back(dir);
  }
  ASSERT_FALSE(rendered.empty());
  render_in(root, dirs, kRenderPov);
  for (const SceneCase& c : rendered) expect_rendered(c.name, root.file(c.name));
}

// A 3.7 scene that includes the case's file and places its object. What a case
// leaves to the user (/d, /t) is declared here first; a bounds-only file declares
// nothing, so the scene draws a plane of its own.
std::string pov37_render_scene(const SceneCase& c) {
  std::string text =
      "#version 3.7;\n"
      "global_settings { assumed_gamma 1.0 }\n";
  if (testing::case_has_option(c, "d")) {
    RunSettings s = settings_for(FORMAT_POV37);
    s.pre_texture_transforms = testing::case_has_option(c, "sc");
    text += language_text(s, [](SceneText& t) { t.declarations(); });
  }
  const std::string texture = testing::case_option_value(c, 't', "ZERB_Texture");
  if (texture != "ZERB_Texture") {
    text += "#declare " + texture + " = texture { pigment { color rgb <0.8, 0.3, 0.2> } }\n";
  }
  text += "camera { location <0, 0, -40> look_at <0, 0, 0> }\n";
  text += "light_source { <30, 30, -30> color rgb <1, 1, 1> }\n";
  text += "#include \"scene\"\n";
  if (testing::case_has_option(c, "bo")) {
    text += "plane { y, -10 pigment { color rgb <1, 1, 1> } }\n";
  } else {
    text += "object { " + testing::case_option_value(c, 'n', "YourThing") + " }\n";
  }
  return text;
}

// Included into a 3.7 scene, every 3.7 case parses and renders without a warning.
// Read on its own it parses, and
// POV-Ray says only what it says of any include file read alone: nothing to draw,
// no gamma given, and a declaration before the file's #version, which saves the
// including scene's version.
TEST(Render, EveryPov37SceneParsesWithoutWarning) {
  TempDir root;
  if (povray_missing(root)) {
    GTEST_SKIP() << "povray is not installed: the POV-Ray 3.7 scenes were not rendered";
  }
  std::vector<SceneCase> rendered, alone;
  std::vector<std::string> dirs, alone_dirs;
  for (const SceneCase& c : testing::load_scene_cases()) {
    if (!testing::case_is_pov37(c) || standalone(c)) continue;
    if (!file_exists(c.dir + "/scene.expected")) continue;
    if (std::atoi(read_file(c.dir + "/exit_code").c_str()) != 0) continue;
    const std::string dir = root.file(c.name);
    std::filesystem::create_directory(dir);
    write_file(dir + "/scene", read_file(c.dir + "/scene.expected"));
    write_file(dir + "/render.pov", pov37_render_scene(c));
    rendered.push_back(c);
    dirs.push_back(dir);
    // Read alone: only where the file names nothing left to the user, and holds
    // more than the comment of bounds_only.
    if (testing::case_has_option(c, "d") || testing::case_has_option(c, "t") ||
        testing::case_has_option(c, "bo")) {
      continue;
    }
    const std::string alone_dir = dir + "/alone";
    std::filesystem::create_directory(alone_dir);
    write_file(alone_dir + "/scene.pov", read_file(c.dir + "/scene.expected"));
    alone.push_back(c);
    alone_dirs.push_back(alone_dir);
  }
  ASSERT_FALSE(rendered.empty());
  ASSERT_FALSE(alone.empty());
  render_in(root, dirs, kRenderPov);
  for (const SceneCase& c : rendered) {
    const std::string log = expect_rendered(c.name, root.file(c.name));
    EXPECT_TRUE(warnings_in(log).empty()) << c.name << "\n" << log;
  }
  render_in(root, alone_dirs, "+Iscene.pov" + kSmallPicture);
  for (const SceneCase& c : alone) {
    const std::string dir = root.file(c.name) + "/alone";
    const std::string log = read_file(dir + "/log");
    EXPECT_EQ(std::atoi(read_file(dir + "/status").c_str()), 0) << c.name << "\n" << log;
    for (const std::string& w : warnings_in(log)) {
      const bool expected = w.find("No objects in scene") != std::string::npos ||
                            w.find("declarations preceding the first #version") !=
                                std::string::npos;
      EXPECT_TRUE(expected) << c.name << ": " << w << "\n" << log;
    }
    // The only error-like line is the note on the gamma an including scene sets.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("Error") == std::string::npos) continue;
      EXPECT_NE(line.find("Possible Parse Error: assumed_gamma not specified"),
                std::string::npos)
          << c.name << ": " << line << "\n" << log;
    }
  }
}

// Dot files whose coordinates cross every axis, often close to 0, so that rounding
// writes -0 beside 0: a tapering helix about the y axis and a small spiral through
// the origin, with chain breaks.
std::string crossing_dots() {
  std::string text;
  char line[128];
  for (int i = 0; i <= 80; ++i) {
    const double a = 2 * 3.14159265358979 * i / 40;
    std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f\n", 3 * std::cos(a), i * 0.05 - 2,
                  3 * std::sin(a), 0.6 - i * 0.005);
    text += line;
  }
  text += "\n";
  for (int i = -60; i <= 60; ++i) {
    const double t = i / 60.0;
    std::snprintf(line, sizeof line, "%.5f %.5f %.5f %.5f\n", t * std::cos(9 * t),
                  t * std::sin(9 * t), t * 0.8, 0.002 + 0.04 * std::fabs(t));
    text += line;
  }
  return text;
}

// At every precision the 3.7 scenes, included and standalone, render without a
// warning, however much of the shape the rounding takes away.
TEST(Render, Pov37ScenesRenderAtEveryPrecision) {
  TempDir root;
  if (povray_missing(root)) {
    GTEST_SKIP() << "povray is not installed: the POV-Ray 3.7 scenes were not rendered";
  }
  write_file(root.file("dots.zrb"), crossing_dots());
  std::vector<std::string> dirs;
  for (int precision = 0; precision <= 9; ++precision) {
    for (const bool standalone : {false, true}) {
      std::string name = std::to_string(precision);
      name += standalone ? "_standalone" : "_included";
      const std::string dir = root.file(name);
      std::filesystem::create_directory(dir);
      std::vector<std::string> args = {"--pov37", "/0", "/qt", "-i", root.file("dots.zrb"),
                                       "-o", "scene"};
      args[1][1] = static_cast<char>('0' + precision);
      if (standalone) args.push_back("--standalone");
      ASSERT_EQ(testing::run_zerb_binary(args, dir).exit_code, 0) << name;
      if (standalone) {
        std::filesystem::rename(dir + "/scene", dir + "/render.pov");
      } else {
        write_file(dir + "/render.pov",
                   "#version 3.7;\n"
                   "global_settings { assumed_gamma 1.0 }\n"
                   "camera { location <0, 0, -12> look_at <0, 0, 0> }\n"
                   "light_source { <30, 30, -30> color rgb <1, 1, 1> }\n"
                   "#include \"scene\"\n"
                   "object { YourThing }\n");
      }
      dirs.push_back(dir);
    }
  }
  render_in(root, dirs, kRenderPov);
  for (const std::string& dir : dirs) {
    const std::string log = expect_rendered(dir, dir);
    EXPECT_TRUE(warnings_in(log).empty()) << dir << "\n" << log;
  }
}

}  // namespace
}  // namespace zerb
