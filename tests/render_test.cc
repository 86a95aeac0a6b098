// Renders every POV-Ray scene of the whole-scene cases in POV-Ray 3.7, which reads
// this older scene syntax under "#version 1.0", and fails on any parse error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cases_util.h"
#include "connector_util.h"
#include "process_util.h"

namespace zerb {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::SceneCase;
using testing::TempDir;
using testing::write_file;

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

bool renders(const SceneCase& c) {
  if (!testing::case_is_povray(c) || testing::case_has_option(c, "bo")) return false;
  if (std::atoi(read_file(c.dir + "/exit_code").c_str()) != 0) return false;
  if (!file_exists(c.dir + "/scene.expected")) return false;
  const std::string name = testing::case_option_value(c, 'n', "YourThing");
  return read_file(c.dir + "/scene.expected").find("#declare " + name + " =") !=
         std::string::npos;
}

TEST(Render, EveryPovRaySceneParsesAndRenders) {
  TempDir root;
  if (testing::run_process("/bin/sh", {"-c", "command -v povray"}, root.path()).exit_code !=
      0) {
    GTEST_SKIP() << "povray is not installed: the POV-Ray scenes were not rendered "
                    "(apt-get install povray; CI installs it)";
  }
  std::vector<SceneCase> rendered;
  std::string jobs;  // one line per case: its folder
  for (const SceneCase& c : testing::load_scene_cases()) {
    if (!renders(c)) continue;
    const std::string dir = root.file(c.name);
    std::filesystem::create_directory(dir);
    write_file(dir + "/scene", read_file(c.dir + "/scene.expected"));
    write_file(dir + "/render.pov", render_scene(c));
    rendered.push_back(c);
    jobs += dir + "\n";
  }
  ASSERT_FALSE(rendered.empty());
  write_file(root.file("jobs"), jobs);
  // A render spends most of its time starting up, so eight run at a time; each leaves its messages and exit status in its folder.
  const std::string script =
      "xargs -P 8 -I{} sh -c 'cd \"{}\" && povray +Irender.pov +Orender.png +FN +W32 +H24 "
      "-D -A > log 2>&1; echo $? > status' < jobs";
  ASSERT_EQ(testing::run_process("/bin/sh", {"-c", script}, root.path()).exit_code, 0);
  for (const SceneCase& c : rendered) {
    const std::string dir = root.file(c.name);
    const std::string log = read_file(dir + "/log");
    EXPECT_EQ(std::atoi(read_file(dir + "/status").c_str()), 0) << c.name << "\n" << log;
    EXPECT_EQ(log.find("Parse Error"), std::string::npos) << c.name << "\n" << log;
    EXPECT_TRUE(file_exists(dir + "/render.png")) << c.name;
  }
}

}  // namespace
}  // namespace zerb
