// Tests of the whole run as a process: console bytes, exit codes, and what happens
// to the dot file and the scene file.
#include "run/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::exec_args;
using testing::file_exists;
using testing::list_dir;
using testing::read_file;
using testing::run_shell;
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

// Runs the binary with standard output and standard error on a pseudo-terminal;
// returns all that the terminal showed.
std::string run_on_terminal(const std::vector<std::string>& args, const std::string& dir) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "(no pseudo-terminal)";
  const std::string binary = ZERB_BINARY;
  std::vector<char*> argv = exec_args(binary, args);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(slave);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(ZERB_BINARY, argv.data());
    _exit(127);
  }
  close(slave);
  std::string shown;
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) shown.append(buf, static_cast<size_t>(n));
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return shown;
}

// Control bytes in file names are shown escaped on a terminal, as they are elsewhere.
TEST(Driver, ControlBytesInNamesOnATerminal) {
  TempDir dir;
  const std::string dots = "d\x1b[31m.zrb", scene = "s\x1b]0;title\x07.pov";
  write_file(dir.file(dots), "0 0 0 1\n1 0 0 1\n");
  const std::string shown = run_on_terminal({"-i", dots, "-o", scene}, dir.path());
  EXPECT_NE(shown.find("Testing input file: d\\x1b[31m.zrb"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Generating output file: s\\x1b]0;title\\x07.pov"), std::string::npos);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_TRUE(file_exists(dir.file(scene)));
  const std::string failed = run_on_terminal({"/qt", "-i", dots, "-o", "no\x1b/s.pov"}, dir.path());
  EXPECT_NE(failed.find("zerb: cannot open scene file 'no\\x1b/s.pov': No such file or directory"),
            std::string::npos) << failed;
  EXPECT_EQ(failed.find('\x1b'), std::string::npos);
  // Into a pipe the bytes stay as they are.
  auto piped = run_zerb_binary({"-i", dots, "-o", scene}, dir.path());
  EXPECT_NE(piped.output.find("Generating output file: " + scene), std::string::npos);
}

// The scene on standard output: written through it as it stands, the console text
// on standard error, so the stream holds the scene alone.
TEST(Driver, SceneOnStandardOutput) {
  TempDir dir;
  std::string dots;
  for (int i = 0; i < 2000; ++i)
    dots += std::to_string(i) + " 0 0 " + std::to_string(i % 3 + 1) + "\n";
  write_file(dir.file("dots.zrb"), dots);
  auto file_run = run_zerb_binary({"-i", "dots.zrb", "-o", "file.pov"}, dir.path());
  ASSERT_EQ(file_run.exit_code, 0);
  const std::string scene = read_file(dir.file("file.pov"));
  auto console_for = [&](const std::string& name) {
    std::string text = file_run.output;
    const std::string named = "Generating output file: file.pov";
    text.replace(text.find(named), named.size(), "Generating output file: " + name);
    return text;
  };
  struct Case {
    const char* script;
    const char* name;      // as the console names the scene
    const char* written;   // the file the stream went to, or "" for the pipe itself
    std::string before;    // what that file held before
  };
  const std::vector<Case> cases = {
      {"\"$ZERB\" -i dots.zrb -o -", "-", "", ""},
      {"\"$ZERB\" -i dots.zrb -o /dev/stdout", "/dev/stdout", "", ""},
      {"\"$ZERB\" -i dots.zrb -o /proc/self/fd/1", "/proc/self/fd/1", "", ""},
      {"\"$ZERB\" -i dots.zrb -o - | cat", "-", "", ""},
      {"\"$ZERB\" -i dots.zrb -o /dev/stdout > out.txt", "/dev/stdout", "out.txt", "older text\n"},
      {"\"$ZERB\" -i dots.zrb -o /dev/stdout >> out.txt", "/dev/stdout", "out.txt", "older text\n"},
      {"\"$ZERB\" -i dots.zrb -o out.txt >> out.txt", "out.txt", "out.txt", "older text\n"},
  };
  for (const Case& c : cases) {
    write_file(dir.file("out.txt"), c.before);
    auto r = run_shell(c.script, dir.path());
    EXPECT_EQ(r.exit_code, 0) << c.script;
    EXPECT_EQ(r.err, console_for(c.name)) << c.script;
    if (*c.written == '\0') {
      EXPECT_EQ(r.out, scene) << c.script;
    } else {
      EXPECT_EQ(r.out, "") << c.script;
      const bool appends = std::string(c.script).find(">>") != std::string::npos;
      EXPECT_EQ(read_file(dir.file(c.written)), (appends ? c.before : "") + scene) << c.script;
    }
  }
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"dots.zrb", "file.pov", "out.txt"}));
}

TEST(Driver, SceneOnStandardOutputThatFails) {
  TempDir dir;
  std::string dots;
  for (int i = 0; i < 100000; ++i) dots += std::to_string(i) + " 0 0 1\n";
  write_file(dir.file("dots.zrb"), dots);
  write_file(dir.file("bad.zrb"), "0 0 0 1\n1 2 3\n");
  // A faulty dot file writes nothing to the stream.
  auto bad = run_shell("\"$ZERB\" /qt -i bad.zrb -o -", dir.path());
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "Insufficient number of values on this line\n"
            "bad.zrb:2:6: error: 3 values; a dot line needs 4: X Y Z radius\n"
            "1 2 3\n"
            "     ^\n"
            "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n");
  // A reader that goes away ends the run quietly.
  auto gone = run_shell("\"$ZERB\" /qt -i dots.zrb -o - | head -c 10; exit ${PIPESTATUS[0]}",
                        dir.path());
  EXPECT_EQ(gone.exit_code, 128 + SIGPIPE);
  EXPECT_EQ(gone.out, "/*--------");
  EXPECT_EQ(gone.err, "");
  // Standard output that is the dot file is still the dot file.
  auto same = run_shell("\"$ZERB\" /qt -i dots.zrb -o - >> dots.zrb", dir.path());
  EXPECT_EQ(same.exit_code, 1);
  EXPECT_EQ(same.err, "ZERB ERR: output file is the input file\n");
  EXPECT_EQ(read_file(dir.file("dots.zrb")), dots);
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"bad.zrb", "dots.zrb"}));
}

// The scene and the console text in one file, through one open file or two: the
// same bytes in the same order on every run, those that a pipe gets.
TEST(Driver, SceneAndConsoleInOneFileKeepOneOrder) {
  TempDir dir;
  std::string dots;
  for (int i = 0; i < 100000; ++i) {
    dots += std::to_string(i) + " " + std::to_string(i % 7) + " 0." + std::to_string(i % 9) +
            " " + std::to_string(i % 3) + "\n";
  }
  write_file(dir.file("dots.zrb"), dots);
  const auto piped = run_shell("\"$ZERB\" -i dots.zrb -o - 2>&1 | cat > piped.txt", dir.path());
  ASSERT_EQ(piped.exit_code, 0);
  const std::string expected = read_file(dir.file("piped.txt"));
  for (const char* into : {"> both.txt 2>&1", ">> both.txt 2>> both.txt"}) {
    for (int run = 0; run < 2; ++run) {
      const auto r =
          run_shell(std::string(": > both.txt; \"$ZERB\" -i dots.zrb -o - ") + into, dir.path());
      EXPECT_EQ(r.exit_code, 0) << into;
      EXPECT_TRUE(read_file(dir.file("both.txt")) == expected) << into << ", run " << run;
    }
  }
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
      // The 3.7 text leaves out what rounds to nothing, and says so.
      {{"/2", "--pov37"}, "zerb: warning: at precision 2, 1 sphere collapses when rounded; "
                          "use /3 or more\n"},
      {{"/0", "--pov37"}, "zerb: warning: at precision 0, 2 spheres collapse when rounded; "
                          "use /3 or more\n"},
      {{"/3", "--pov37"}, ""},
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

// A 3.7 connector whose ends round to one point is left out and counted, -0 and 0
// being one place.
TEST(DriverStderr, ConnectorWhoseEndsRoundAlikeIsCounted) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0.2 1 3 1\n-0.3 1 3 1\n-0.3 1 5 1\n");
  testing::StdioRun run;
  run.args = {"--pov37", "/0", "/qt", "-i", "dots.zrb", "-o", "scene.pov"};
  run.dir = dir.path();
  const auto r = testing::run_zerb_stdio(run);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "zerb: warning: at precision 0, 1 connector collapses when rounded; "
                   "use /1 or more\n");
  EXPECT_EQ(read_file(dir.file("scene.pov")).find("<0, 1, 3>, <-0, 1, 3>"), std::string::npos);
}

// A file name given bare is read by the option grammar, as before; where a file of
// that name exists, standard error says what to type instead, naming --swc for an
// SWC tree's. After the usage of an option fault, the last line points at --help.
TEST(DriverStderr, HintsForFileNamesReadAsOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string err;   // with or without the files
    std::string note;  // after it, with the files present
    bool usage;        // an option fault: the line that points at --help comes last
  };
  const std::string no_default =
      "zerb: cannot open dot file 'ZERB.ZRB': No such file or directory\n";
  const Case cases[] = {
      {{"spiral.zrb"},
       "",
       "zerb: note: 'spiral.zrb' is a file; to convert it, write: zerb -i spiral.zrb\n",
       true},
      {{"/qt", "my dots.zrb"},
       "",
       "zerb: note: 'my dots.zrb' is a file; to convert it, write: zerb -i 'my dots.zrb'\n",
       true},
      {{"input.dat", "/qt"},
       "zerb: cannot open dot file 'nput.dat': No such file or directory\n",
       "zerb: note: 'input.dat' was read as /i nput.dat; to read the file input.dat, write: "
       "zerb -i input.dat\n",
       false},
      // Read as another letter's value while no dot file is named.
      {{"tube.zrb"},
       no_default,
       "zerb: note: 'tube.zrb' was read as /t ube.zrb; to read the file tube.zrb, write: "
       "zerb -i tube.zrb\n",
       false},
      {{"-i", "missing.zrb", "tube.zrb"},
       "zerb: cannot open dot file 'missing.zrb': No such file or directory\n",
       "",
       false},
      // An SWC tree's name: the command says --swc.
      {{"cell.swc"},
       "",
       "zerb: note: 'cell.swc' is a file; to convert it, write: zerb --swc -i cell.swc\n",
       true},
      {{"neuron.SWC"},
       no_default,
       "zerb: note: 'neuron.SWC' was read as /n euron.SWC; to read the file neuron.SWC, write: "
       "zerb --swc -i neuron.SWC\n",
       false},
      {{"input.swc"},
       "zerb: note: the input name 'nput.swc' ends in .swc: it is read as with --swc\n"
       "zerb: cannot open dot file 'nput.swc': No such file or directory\n",
       "zerb: note: 'input.swc' was read as /i nput.swc; to read the file input.swc, write: "
       "zerb --swc -i input.swc\n",
       false},
      // A folder is no file to convert.
      {{"sub"}, "", "", true},
  };
  const std::string help_note = "zerb: note: zerb --help lists the long options as well\n";
  for (const Case& c : cases) {
    for (const bool present : {false, true}) {
      TempDir dir;
      if (present) {
        for (const char* name : {"spiral.zrb", "my dots.zrb", "input.dat", "tube.zrb",
                                 "cell.swc", "neuron.SWC", "input.swc"}) {
          write_file(dir.file(name), "0 0 0 1\n");
        }
      }
      mkdir(dir.file("sub").c_str(), 0755);
      testing::StdioRun run;
      run.args = c.args;
      run.dir = dir.path();
      const auto r = testing::run_zerb_stdio(run);
      EXPECT_EQ(r.exit_code, 1) << c.args[0];
      EXPECT_EQ(r.err, c.err + (present ? c.note : "") + (c.usage ? help_note : ""))
          << c.args[0] << " " << present;
      EXPECT_EQ(r.out, run_zerb_binary(c.args, dir.path()).output) << c.args[0];
    }
  }
}

// A scene on standard output has no file name for POV-Ray to read: the render hint
// names the file to save it as.
TEST(Driver, StandaloneSceneOnStandardOutputSaysHowToRenderIt) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n1 0 0 1\n");
  const auto piped = run_shell("\"$ZERB\" --standalone /qt -i dots.zrb -o - | cat", dir.path());
  EXPECT_TRUE(piped.out.starts_with(
      "// Render it with: povray +Iscene.pov (after saving this text as scene.pov)\n"
      "#version 1.0\n"))
      << piped.out.substr(0, 200);
  ASSERT_EQ(run_zerb_binary({"--standalone", "/qt", "-i", "dots.zrb", "-o", "s.pov"}, dir.path())
                .exit_code,
            0);
  const std::string named = read_file(dir.file("s.pov"));
  EXPECT_TRUE(named.starts_with("// Render it with: povray +Is.pov\n")) << named.substr(0, 200);
  EXPECT_EQ(piped.out.substr(piped.out.find('\n')), named.substr(named.find('\n')));
}

// Data from scientific tools: numbers as numpy.savetxt writes them by default give,
// with --exponents, the scene of the same values written as plain decimals.
TEST(Driver, ExponentFormGivesTheSceneOfPlainDecimals) {
  TempDir dir;
  std::string exponent_form, plain;
  char text[64];
  for (int i = 0; i < 200; ++i) {
    const double values[4] = {3 * std::cos(i * 0.3), i * 0.05 - 4, 3 * std::sin(i * 0.3) * 1e-3,
                              0.6 - i * 0.002};
    for (int k = 0; k < 4; ++k) {
      std::snprintf(text, sizeof text, "%.18e", values[k]);
      exponent_form += text;
      exponent_form += k < 3 ? ' ' : '\n';
      // The shortest plain decimal that reads back as the same double.
      for (int decimals = 0;; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, values[k]);
        if (std::strtod(text, nullptr) == values[k]) break;
      }
      plain += text;
      plain += k < 3 ? ' ' : '\n';
    }
  }
  write_file(dir.file("exponents.zrb"), exponent_form);
  write_file(dir.file("plain.zrb"), plain);
  for (const char* language : {"/6", "--pov37", "/v", "/pr2"}) {
    const auto from_exponents = run_zerb_binary(
        {"--exponents", language, "/qt", "-i", "exponents.zrb", "-o", "a.pov"}, dir.path());
    const auto from_plain =
        run_zerb_binary({language, "/qt", "-i", "plain.zrb", "-o", "b.pov"}, dir.path());
    ASSERT_EQ(from_exponents.exit_code, 0) << from_exponents.output;
    ASSERT_EQ(from_plain.exit_code, 0);
    EXPECT_EQ(read_file(dir.file("a.pov")), read_file(dir.file("b.pov"))) << language;
  }
  // Without the option the file is refused, line by line.
  const auto refused = run_zerb_binary({"/qt", "-i", "exponents.zrb", "-o", "c.pov"}, dir.path());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_FALSE(file_exists(dir.file("c.pov")));
}


// Where a faulty file's diagnostics go, and how many times the run waits.
struct FaultyRunCase {
  const char* what;
  std::vector<std::string> args;  // the dot file is "in"
  std::string (*input)();
  const char* out;  // the console's file, "" for the errors' own
  const char* err;
};

void PrintTo(const FaultyRunCase& c, std::ostream* os) { *os << c.what; }

std::string exponent_lines() {
  std::string dots;
  for (int i = 0; i < 20000; ++i) dots += std::to_string(i) + "e0 0 0 1\n";
  return dots;
}

std::string one_cycle() {
  std::string tree;
  for (int i = 1; i <= 20000; ++i) {
    tree += std::to_string(i) + " 3 " + std::to_string(i % 100) + " 0 0 1 " +
            std::to_string(i == 1 ? 20000 : i - 1) + "\n";
  }
  return tree;
}

class FaultyRunWaits : public ::testing::TestWithParam<FaultyRunCase> {};

// A diagnostic for every line, the console and standard error in regular files:
// neither is handed to a writing thread and waited for at each diagnostic (which on
// many cores made such a run several times slower than on one). The run waits a
// few times in all, not once a line, and writes what a pipe gets.
TEST_P(FaultyRunWaits, NotOnceALine) {
  const FaultyRunCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("in"), c.input());
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"-o", "scene.out"});
  const auto piped = run_shell(std::string("\"$ZERB\"") + [&] {
    std::string words;
    for (const std::string& a : args) words += " " + a;
    return words;
  }() + " 2> piped_err.txt", dir.path());
  std::vector<char*> argv = exec_args(ZERB_BINARY, args);
  const std::string out = *c.out != '\0' ? dir.file(c.out) : "";
  const std::string err = dir.file(c.err);
  const pid_t pid = fork();
  if (pid == 0) {
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int o = out.empty() ? e : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (e < 0 || o < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    execv(ZERB_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_LT(usage.ru_nvcsw, 500) << "waits";
  if (!out.empty()) {
    EXPECT_TRUE(read_file(out) == piped.out) << "console";
    EXPECT_TRUE(read_file(err) == read_file(dir.file("piped_err.txt"))) << "diagnostics";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultyRunWaits,
    ::testing::Values(
        FaultyRunCase{.what = "both_in_files", .args = {"-i", "in"}, .input = exponent_lines,
                      .out = "console.txt", .err = "errors.txt"},
        FaultyRunCase{.what = "quiet_both_in_files", .args = {"/qt", "-i", "in"},
                      .input = exponent_lines, .out = "console.txt", .err = "errors.txt"},
        FaultyRunCase{.what = "one_file", .args = {"-i", "in"}, .input = exponent_lines,
                      .out = "", .err = "both.txt"},
        FaultyRunCase{.what = "swc_cycle_in_files", .args = {"--swc", "-i", "in"},
                      .input = one_cycle, .out = "console.txt", .err = "errors.txt"}),
    [](const ::testing::TestParamInfo<FaultyRunCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace zerb

namespace zerb {
namespace {

// Names that end in what no option says: the scene is the one the option gives,
// with a note on standard error; a format option that disagrees is warned of.
TEST(Driver, NameEndingsChooseTheReadingAndTheFormat) {
  TempDir dir;
  const std::string tree = "# id type x y z radius parent\n1 1 0 0 0 1 -1\n2 3 0 2 0 0.5 1\n";
  write_file(dir.file("cell.SWC"), tree);
  write_file(dir.file("cell.txt"), tree);
  write_file(dir.file("dots.zrb"), "0 0 0 1\n2 0 0 1\n2 2 0 0.5\n");
  struct Case {
    std::vector<std::string> args;  // writes "a.EXT"
    std::vector<std::string> same;  // writes "b.out" with the same bytes
    std::string err;
  };
  const Case cases[] = {
      {{"-i", "cell.SWC", "-o", "a.pov"}, {"--swc", "-i", "cell.txt"},
       "zerb: note: the input name 'cell.SWC' ends in .SWC: it is read as with --swc\n"},
      {{"-i", "dots.zrb", "-o", "a.ply"}, {"--ply", "-i", "dots.zrb"},
       "zerb: note: the output name 'a.ply' ends in .ply: it is written as with --ply\n"},
      {{"-i", "dots.zrb", "-o", "a.GLB"}, {"--glb", "-i", "dots.zrb"},
       "zerb: note: the output name 'a.GLB' ends in .GLB: it is written as with --glb\n"},
      {{"-i", "dots.zrb", "-o", "a.obj"}, {"--obj", "-i", "dots.zrb"},
       "zerb: note: the output name 'a.obj' ends in .obj: it is written as with --obj\n"},
      {{"-i", "cell.SWC", "-o", "a.stl"}, {"--swc", "--stl", "-i", "cell.txt"},
       "zerb: note: the input name 'cell.SWC' ends in .SWC: it is read as with --swc\n"
       "zerb: note: the output name 'a.stl' ends in .stl: it is written as with --stl\n"},
      {{"/v", "-i", "dots.zrb", "-o", "a.ply"}, {"/v", "-i", "dots.zrb"},
       "zerb: warning: the output name 'a.ply' ends in .ply, but /v is given: it is written as "
       "with /v\n"},
      {{"--glb", "-i", "dots.zrb", "-o", "a.glb"}, {"--glb", "-i", "dots.zrb"}, ""},
      {{"-i", "dots.zrb", "-o", "a.pov"}, {"-i", "dots.zrb"}, ""},
  };
  for (const Case& c : cases) {
    testing::StdioRun run;
    run.args = c.args;
    run.args.push_back("/qt");
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, 0) << c.args.back() << r.out;
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
    std::vector<std::string> same = c.same;
    same.insert(same.end(), {"/qt", "-o", "b.out"});
    ASSERT_EQ(run_zerb_binary(same, dir.path()).exit_code, 0) << c.args.back();
    EXPECT_EQ(read_file(dir.file(c.args.back())), read_file(dir.file("b.out"))) << c.args.back();
  }
  // A conflict that the ending's choice meets is explained by its note.
  testing::StdioRun run;
  run.args = {"--standalone", "-i", "dots.zrb", "-o", "c.glb"};
  run.dir = dir.path();
  const auto r = testing::run_zerb_stdio(run);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\nZERB ERR: --standalone cannot be combined with --glb\n");
  EXPECT_EQ(r.err, "zerb: note: the output name 'c.glb' ends in .glb: it is written as with --glb\n");
}

// A file of many faulty lines: standard error shows the first twenty in full, then
// one line that counts the rest and, last, the hint that would read such lines;
// standard output still names every faulty line.
TEST(DriverStderr, FaultyLinesPastTheFirstTwentyAreCounted) {
  struct Case {
    int few;        // lines of three values first
    int exponents;  // then lines in exponent form
    int err_lines;
    std::string count;  // the line that counts the rest, if any
    int hints;
    bool hint_last;
  };
  const Case cases[] = {
      {0, 20, 61, "", 1, false},
      {0, 21, 63, "zerb: 1 more faulty line is not shown\n", 2, true},
      {0, 400, 63, "zerb: 380 more faulty lines are not shown\n", 2, true},
      {30, 0, 61, "zerb: 10 more faulty lines are not shown\n", 0, false},
      // The hint of a line past the twenty is given once, last.
      {22, 3, 62, "zerb: 5 more faulty lines are not shown\n", 1, true},
      {19, 3, 63, "zerb: 2 more faulty lines are not shown\n", 2, true},
  };
  const std::string hint_end = " are not read; write plain decimals, or use --exponents\n";
  for (const Case& c : cases) {
    TempDir dir;
    std::string dots;
    for (int i = 0; i < c.few; ++i) dots += std::to_string(i) + " 2 3\n";
    char line[160];
    for (int i = 0; i < c.exponents; ++i) {
      std::snprintf(line, sizeof line, "%.18e %.18e %.18e %.18e\n", i * 0.5, 1.0, -2.0, 0.25);
      dots += line;
    }
    write_file(dir.file("dots.zrb"), dots);
    testing::StdioRun run;
    run.args = {"-i", "dots.zrb", "-o", "scene.pov"};
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    const std::string context = std::to_string(c.few) + "+" + std::to_string(c.exponents);
    EXPECT_EQ(r.exit_code, 1) << context;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.err_lines) << context << r.err;
    size_t hints = 0;
    for (size_t at = 0; (at = r.err.find(hint_end, at)) != std::string::npos; ++at) ++hints;
    EXPECT_EQ(hints, size_t(c.hints)) << context;
    if (!c.count.empty()) {
      EXPECT_NE(r.err.find("\n" + c.count), std::string::npos) << context << r.err;
    } else {
      EXPECT_EQ(r.err.find("not shown"), std::string::npos) << context;
    }
    EXPECT_EQ(r.err.ends_with(hint_end), c.hint_last) << context;
    if (!c.hint_last && !c.count.empty()) {
      EXPECT_TRUE(r.err.ends_with(c.count)) << context;
    }
    // Standard output: every faulty line, then the verdict.
    size_t messages = 0;
    for (const std::string message : {"Insufficient number of values on this line\n",
                                      "Invalid character(s) found on this line\n"}) {
      for (size_t at = 0; (at = r.out.find(message, at)) != std::string::npos; ++at) ++messages;
    }
    EXPECT_EQ(messages, size_t(c.few + c.exponents)) << context;
    EXPECT_TRUE(r.out.ends_with("\n     Program aborted.\n")) << context;
  }
}

// On a terminal, a message left without its line end does not run into the note.
TEST(Driver, HelpNoteOnATerminalStartsALineOfItsOwn) {
  TempDir dir;
  const std::string shown = run_on_terminal({"/qt", "/o"}, dir.path());
  EXPECT_TRUE(shown.ends_with("ZERB ERR: Missing output filename\r\n"
                              "zerb: note: zerb --help lists the long options as well\r\n"))
      << shown;
}

}  // namespace
}  // namespace zerb
