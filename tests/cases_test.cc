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

}  // namespace
}  // namespace zerb
