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

// Console text sent to a regular file goes through the stream's writing thread
// once its first block is full; it must read as the same text sent to a pipe, on a
// run that succeeds and on one that ends on faults.
TEST(Driver, ConsoleInAFileReadsAsInAPipe) {
  std::string good, faulty;
  for (int i = 0; i < 3000; ++i) {
    const std::string x = std::to_string(i);
    good += x + " " + std::to_string(i % 7) + " 0 " + std::to_string(1 + i % 3) + "\n";
    faulty += x + " 0 0\n";  // no radius
  }
  for (const std::string* dots : {&good, &faulty}) {
    TempDir dir;
    write_file(dir.file("dots.zrb"), *dots);
    auto piped = run_zerb_binary({"-i", "dots.zrb", "-o", "piped.pov"}, dir.path());
    auto filed = testing::run_process(
        "/bin/sh", {"-c", "exec \"$@\" > console.txt", "sh", ZERB_BINARY, "-i", "dots.zrb",
                    "-o", "piped.pov"},
        dir.path());
    EXPECT_GT(piped.output.size(), size_t{1} << 17);
    EXPECT_EQ(filed.exit_code, piped.exit_code);
    EXPECT_EQ(read_file(dir.file("console.txt")), piped.output);
  }
}

}  // namespace
}  // namespace zerb
