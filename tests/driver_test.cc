// Tests of the whole run as a process: console bytes, exit codes, and what happens
// to the dot file and the scene file.
#include "run/driver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "process_util.h"

namespace zerb {
namespace {

using testing::file_exists;
using testing::list_dir;
using testing::read_file;
using testing::run_zerb_binary;
using testing::TempDir;
using testing::usage_text;
using testing::write_file;

const std::string kBanner = "\nZerbalator [ZERB] 2.2\n";

TEST(Driver, NoArgumentsWritesUsageAndSucceeds) {
  TempDir dir;
  auto r = run_zerb_binary({}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, usage_text());
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(Driver, InvalidOption) {
  TempDir dir;
  auto r = run_zerb_binary({"/x", "/v"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, usage_text() + "ZERB ERR: Invalid option: /x\n");
}

TEST(Driver, MissingDotFileWritesBannerTwiceAndCreatesNoScene) {
  TempDir dir;
  auto r = run_zerb_binary({"-i", "absent.zrb", "-o", "scene.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, kBanner + usage_text() + "ZERB ERR: unable to open input file\n");
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(Driver, MissingDotFileAndUnopenableSceneWriteBothMessages) {
  TempDir dir;
  auto r = run_zerb_binary({"/qt", "-i", "absent.zrb", "-o", "no/such/dir/scene.pov"},
                           dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, usage_text() + "ZERB ERR: unable to open input file\n" +
                          "ZERB ERR: unable to open output file\n" + usage_text());
}

TEST(Driver, FaultyDotFileReportsEveryLineAndKeepsTheOldScene) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n1 2 3\n0 0 0 1x\n");
  write_file(dir.file("scene.pov"), "old scene\n");
  auto r = run_zerb_binary({"-i", "dots.zrb", "-o", "scene.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, kBanner +
                          "\n     Testing input file: dots.zrb\nLine 0: "
                          "\r   * Line 1: "
                          "Insufficient number of values on this line\n"
                          "\r   * Line 2: "
                          "Invalid character(s) found on this line\n"
                          "\r   * Line 3: "
                          "\r                               "
                          "\n     Input file has errors."
                          "\n     Please correct them."
                          "\n     Program aborted.\n");
  EXPECT_EQ(read_file(dir.file("scene.pov")), "old scene\n");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"dots.zrb", "scene.pov"}));
}

TEST(Driver, CleanFileInQuietModeWritesNothingToTheConsole) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n2 0 0 1\n");
  auto r = run_zerb_binary({"/qt", "-idots.zrb", "-oscene.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"dots.zrb", "scene.pov"}));
}

TEST(Driver, DefaultFileNames) {
  TempDir dir;
  write_file(dir.file("ZERB.ZRB"), "; nothing but a comment\n");
  auto r = run_zerb_binary({"/qt"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(file_exists(dir.file("ZERB.POV")));
}

TEST(Driver, FileWithoutDotsStillWritesAnEmptyScene) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "\n; only a comment\n\n");
  write_file(dir.file("scene.pov"), "old scene\n");
  auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "scene.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir.file("scene.pov")), "");
}

TEST(Driver, DotFileThatIsAFolderIsAReadError) {
  TempDir dir;
  mkdir(dir.file("folder").c_str(), 0755);
  auto r = run_zerb_binary({"/qt", "-i", "folder", "-o", "scene.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "\nError reading input file\nProgram aborting\n");
  EXPECT_FALSE(file_exists(dir.file("scene.pov")));
}

// The scene name reaching the dot file by any spelling or link is refused and
// the dot file is not touched.
TEST(Driver, SceneThatIsTheDotFileIsRefused) {
  TempDir dir;
  const std::string dots = "0 0 0 1\n2 0 0 1\n";
  write_file(dir.file("dots.zrb"), dots);
  mkdir(dir.file("sub").c_str(), 0755);
  ASSERT_EQ(link(dir.file("dots.zrb").c_str(), dir.file("hard.zrb").c_str()), 0);
  ASSERT_EQ(symlink("dots.zrb", dir.file("soft.zrb").c_str()), 0);
  for (const char* name : {"dots.zrb", "./dots.zrb", "sub/../dots.zrb", "hard.zrb",
                           "soft.zrb"}) {
    auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", name}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(r.output, "ZERB ERR: output file is the input file\n") << name;
    EXPECT_EQ(read_file(dir.file("dots.zrb")), dots) << name;
  }
  EXPECT_EQ(list_dir(dir.path()),
            (std::vector<std::string>{"dots.zrb", "hard.zrb", "soft.zrb", "sub"}));
}

TEST(Driver, ReplacedSceneKeepsItsPermissions) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n");
  write_file(dir.file("scene.pov"), "old scene\n");
  chmod(dir.file("scene.pov").c_str(), 0640);
  auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "scene.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  struct stat st;
  ASSERT_EQ(stat(dir.file("scene.pov").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(read_file(dir.file("scene.pov")), "old scene\n");
}

TEST(Driver, SceneNameThatIsALinkReplacesItsTarget) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n");
  mkdir(dir.file("real").c_str(), 0755);
  write_file(dir.file("real/scene.pov"), "old scene\n");
  ASSERT_EQ(symlink("real/scene.pov", dir.file("link.pov").c_str()), 0);
  auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "link.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  struct stat st;
  ASSERT_EQ(lstat(dir.file("link.pov").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(read_file(dir.file("real/scene.pov")), "old scene\n");
  EXPECT_EQ(list_dir(dir.file("real")), std::vector<std::string>{"scene.pov"});
}

TEST(Driver, DeviceScenesAreWrittenInPlace) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n");
  auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "/dev/null"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");

  // Standard output is a pipe here, reached through a link the kernel resolves.
  r = run_zerb_binary({"/qt", "/v", "-i", "dots.zrb", "-o", "/dev/stdout"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("sphere { center 0 0 0 radius 1 }\n"), std::string::npos);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"dots.zrb"});
}

TEST(Driver, WriteErrorIsReportedWhenTheSceneIsClosed) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n2 0 0 1\n");
  auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "/dev/full"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "ZERB ERR: error writing output file\n");
}

}  // namespace
}  // namespace zerb

#include "stdio_util.h"

namespace zerb {
namespace {

// Standard error carries one compiler-form diagnostic per faulty line; standard
// output is what it was, and is flushed before each, so that in one stream each
// stands under its classic message.
TEST(DriverStderr, DiagnosticsStandUnderTheirMessages) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "; two faults\n0 0 0 1\n\n1 2 3\n1 2 3 4;\n");
  const std::string command = "cd '" + dir.path() + "' && " + ZERB_BINARY +
                              " -i dots.zrb -o scene.pov 2>&1";
  const auto both = testing::run_process("/bin/sh", {"-c", command}, dir.path());
  const auto alone = run_zerb_binary({"-i", "dots.zrb", "-o", "scene.pov"}, dir.path());
  EXPECT_EQ(both.exit_code, 1);
  const std::string first =
      "Insufficient number of values on this line\n"
      "dots.zrb:4:6: error: 3 values; a dot line needs 4: X Y Z radius\n1 2 3\n     ^\n";
  const std::string second =
      "Invalid character(s) found on this line\n"
      "dots.zrb:5:8: error: invalid character ';'\n1 2 3 4;\n       ^\n";
  EXPECT_NE(both.output.find(first + "\r   * Line 2: " + second), std::string::npos)
      << both.output;
  std::string without = both.output;
  for (const std::string& diagnostic : {first, second}) {
    const size_t at = without.find(diagnostic);
    ASSERT_NE(at, std::string::npos);
    const size_t message_end = diagnostic.find('\n') + 1;
    without.erase(at + message_end, diagnostic.size() - message_end);
  }
  EXPECT_EQ(without, alone.output);
}

// Connectors and spheres that the precision rounds away are counted and warned of
// once, after the run's own text; at the default precision nothing is said.
TEST(DriverStderr, LowPrecisionWarning) {
  TempDir dir;
  // Cones whose clip planes meet at /1, and a tiny dot.
  write_file(dir.file("dots.zrb"), "0 0 0 1\n3 0 0 0.5\n3 3 0 0.52\n3 3 3 0.001\n");
  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  const Case cases[] = {
      {{"/1"}, "zerb: warning: at precision 1, 1 connector and 1 sphere collapse when rounded; "
               "use /3 or more\n"},
      {{"/0", "/v"}, "zerb: warning: at precision 0, 3 connectors and 2 spheres collapse when "
                     "rounded; use /3 or more\n"},
      {{"/2", "/c1"}, "zerb: warning: at precision 2, 1 sphere collapses when rounded; "
                      "use /3 or more\n"},
      {{"/3"}, ""},
      {{"/6"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    testing::StdioRun run;
    run.args = c.options;
    run.args.insert(run.args.end(), {"-i", "dots.zrb", "-o", "scene.pov"});
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, c.err) << testing::list_dir(dir.path()).size();
    EXPECT_EQ(r.out, run_zerb_binary(run.args, dir.path()).output);
    EXPECT_TRUE(r.out.ends_with("\nThank you for using ZERB!\n"));
  }
}

}  // namespace
}  // namespace zerb
