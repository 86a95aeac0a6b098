// Dot files that cannot be read twice: standard input, pipes, FIFOs, /dev/stdin and
// process substitution give the scene the file itself gives, in little memory.
#include "run/dot_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::list_dir;
using testing::read_file;
using testing::run_zerb_stdio;
using testing::StdioRun;
using testing::TempDir;
using testing::write_file;
using testing::write_text;

// Two chains with a double break, comments and radii that change.
const std::string kDots =
    "; two chains\n0 0 0 1\n2 0 0 0.5\n\n\n; the second\n2 3 0 0.5\n4 3 1 1\n5 3 1 1\n";

struct Folder {
  TempDir dir;
  TempDir tmp;  // TMPDIR of the runs: what they leave there is seen
  Folder() { write_file(dir.file("dots.zrb"), kDots); }
  // Runs zerb on the dot file named `input`, the scene into scene.pov.
  testing::StdioResult run(const std::string& input, const std::vector<std::string>& options,
                           StdioRun how = {}) {
    how.args = options;
    how.args.insert(how.args.end(), {"-i", input, "-o", "scene.pov"});
    how.dir = dir.path();
    how.env.push_back("TMPDIR=" + tmp.path());
    return run_zerb_stdio(how);
  }
  std::string scene() const { return read_file(dir.file("scene.pov")); }
};

StdioRun fed(const std::string& text) {
  StdioRun how;
  how.feed = [text](int fd) { write_text(fd, text); };
  return how;
}

// Each way in, with and without new chains at breaks, gives what the file gives;
// the console names the dot file as it was given.
TEST(DotInput, EveryWayInGivesTheFilesScene) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"/m"}}) {
    Folder f;
    const auto direct = f.run("dots.zrb", options);
    ASSERT_EQ(direct.exit_code, 0) << direct.out;
    const std::string scene = f.scene();
    const auto expect_same = [&](const testing::StdioResult& r, const std::string& name) {
      EXPECT_EQ(r.exit_code, 0) << name << r.out << r.err;
      EXPECT_EQ(r.err, "") << name;
      std::string console = direct.out;
      const std::string from = "Testing input file: dots.zrb";
      console.replace(console.find(from), from.size(), "Testing input file: " + name);
      EXPECT_EQ(r.out, console) << name;
      EXPECT_EQ(f.scene(), scene) << name;
    };
    expect_same(f.run("-", options, fed(kDots)), "-");
    expect_same(f.run("/dev/stdin", options, fed(kDots)), "/dev/stdin");
    StdioRun from_file;
    from_file.stdin_path = f.dir.file("dots.zrb");
    expect_same(f.run("-", options, from_file), "-");

    ASSERT_EQ(mkfifo(f.dir.file("fifo").c_str(), 0600), 0);
    std::thread writer([&] {
      const int fd = open(f.dir.file("fifo").c_str(), O_WRONLY);
      write_text(fd, kDots);
      close(fd);
    });
    expect_same(f.run("fifo", options), "fifo");
    writer.join();
    EXPECT_EQ(list_dir(f.tmp.path()), std::vector<std::string>{});
  }
}

TEST(DotInput, ProcessSubstitutionAndAShellPipe) {
  Folder f;
  ASSERT_EQ(f.run("dots.zrb", {"/qt"}).exit_code, 0);
  const std::string scene = f.scene();
  for (const std::string& line :
       {std::string("cat dots.zrb | ") + ZERB_BINARY + " /qt -i - -o piped.pov",
        std::string(ZERB_BINARY) + " /qt -i <(cat dots.zrb) -o piped.pov"}) {
    const std::string command = "cd '" + f.dir.path() + "' && " + line;
    auto r = testing::run_process("/bin/bash", {"-c", command}, f.dir.path());
    EXPECT_EQ(r.exit_code, 0) << line;
    EXPECT_EQ(read_file(f.dir.file("piped.pov")), scene) << line;
  }
}

// Hundreds of megabytes through a pipe, as many long lines or as one line: the
// copy and every pass read in blocks, so memory stays as small as for a short file.
TEST(DotInput, HugeInputInLittleMemory) {
  constexpr size_t kSize = size_t{250} << 20;
  const std::string comment = ";" + std::string(1023, 'x') + "\n";
  const std::string blanks(1 << 20, ' ');
  struct Case {
    const char* what;
    const std::string* block;  // repeated to make up kSize
    std::string before, after;
  };
  const Case cases[] = {
      {"long comment lines", &comment, "0 0 0 1\n", "2 0 0 0.5\n"},
      {"one line", &blanks, "0 0 0 1\n2 0", " 0 0.5\n"},
  };
  for (const Case& c : cases) {
    Folder f;
    write_file(f.dir.file("dots.zrb"), "0 0 0 1\n2 0 0 0.5\n");
    const auto small = f.run("dots.zrb", {"/qt"});
    ASSERT_EQ(small.exit_code, 0);
    const std::string scene = f.scene();
    StdioRun how;
    how.feed = [&c](int fd) {
      if (!write_text(fd, c.before)) return;
      for (size_t done = 0; done < kSize; done += c.block->size()) {
        if (!write_text(fd, *c.block)) return;
      }
      write_text(fd, c.after);
    };
    const auto r = f.run("-", {"/qt"}, how);
    EXPECT_EQ(r.exit_code, 0) << c.what << r.out << r.err;
    EXPECT_EQ(f.scene(), scene) << c.what;
    // A sanitizer's own memory comes on top of the run's.
    EXPECT_LT(r.peak_kb, small.peak_kb + 16 * 1024) << c.what;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(r.peak_kb, 16 * 1024) << c.what;
#endif
    EXPECT_EQ(list_dir(f.tmp.path()), std::vector<std::string>{});
  }
}

// The check that the scene is not the dot file looks at the file standard input
// is; a character device (as a terminal is) is copied like a pipe.
TEST(DotInput, StandardInputThatIsTheSceneOrADevice) {
  Folder f;
  StdioRun from_file;
  from_file.stdin_path = f.dir.file("dots.zrb");
  from_file.args = {"/qt", "-i", "-", "-o", "dots.zrb"};
  from_file.dir = f.dir.path();
  auto r = run_zerb_stdio(from_file);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "ZERB ERR: output file is the input file\n");
  EXPECT_EQ(read_file(f.dir.file("dots.zrb")), kDots);

  StdioRun from_device;
  from_device.stdin_path = "/dev/null";
  r = f.run("-", {}, from_device);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\n     No data found!\n"), std::string::npos) << r.out;
  EXPECT_EQ(f.scene(), "");
}

// Failures to open, to read or to copy name the dot file and the system's reason
// on standard error, under the classic message.
TEST(DotInput, FailuresSayWhichFileAndWhy) {
  Folder f;
  mkdir(f.dir.file("folder").c_str(), 0755);
  const std::string read_error = "\nError reading input file\nProgram aborting\n";
  struct Case {
    std::string input;
    StdioRun how;
    std::string out_tail;
    std::string err;
  };
  StdioRun unwritable_tmp = fed(kDots);
  unwritable_tmp.env = {"TMPDIR=" + f.dir.file("missing")};
  const Case cases[] = {
      {"missing.zrb", {}, "ZERB ERR: unable to open input file\n",
       "zerb: cannot open dot file 'missing.zrb': No such file or directory\n"},
      {"folder", {}, read_error, "zerb: cannot read dot file 'folder': Is a directory\n"},
      {"-", unwritable_tmp, read_error,
       "zerb: cannot copy standard input into a temporary file in '" + f.dir.file("missing") +
           "': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    StdioRun how = c.how;
    how.args = {"/qt", "-i", c.input, "-o", "scene.pov"};
    how.dir = f.dir.path();
    const auto r = run_zerb_stdio(how);
    EXPECT_EQ(r.exit_code, 1) << c.input;
    EXPECT_TRUE(r.out.ends_with(c.out_tail)) << c.input << r.out;
    EXPECT_EQ(r.err, c.err) << c.input;
    EXPECT_FALSE(testing::file_exists(f.dir.file("scene.pov"))) << c.input;
  }
}

}  // namespace
}  // namespace zerb
