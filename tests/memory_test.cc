// Memory of whole runs: the peak on input that works the buffers hardest, on one
// core, two and all the machine has, and runs under an address-space limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::run_shell;
using testing::run_zerb_stdio;
using testing::StdioRun;
using testing::TempDir;
using testing::write_file;

// A value of `digits` digits, from the generator `state`.
std::string digits_of(uint64_t& state, int digits) {
  std::string text;
  for (int i = 0; i < digits; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    text += static_cast<char>('0' + (i == 0 ? 1 + state % 9 : state % 10));
  }
  return text;
}

// Runs of dots that write no text (a radius of 0 and no step, the place written
// two ways) between runs of dots whose values have 72 digits: a chunk counted out
// for the first kind meets the text of the second.
std::string silent_and_wordy_dots() {
  std::string dots;
  uint64_t state = 88172645463325252u;
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 20000; ++i) dots += i % 2 == 0 ? "0 0 0 0\n" : "0.0 0 0 0\n";
    for (int i = 0; i < 15000; ++i) {
      for (int v = 0; v < 3; ++v) dots += digits_of(state, 72) + " ";
      dots += digits_of(state, 71) + "\n";
    }
  }
  return dots;
}

TEST(Memory, WordyTextAfterSilentDotsStaysUnder16MB) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), silent_and_wordy_dots());
  write_file(dir.file("tiny.zrb"), "0 0 0 1\n1 0 0 2\n");
  const std::string texture(80, 'T');
  auto run = [&](const std::string& cores, const std::string& dots) {
    StdioRun how;
    how.dir = dir.path();
    how.args = {"/qt", "/sc", "/9", "/b", "/t", texture, "-i", dots, "-o", "scene.pov"};
    if (!cores.empty()) {
      how.program = "/usr/bin/taskset";
      how.args.insert(how.args.begin(), {"-c", cores, ZERB_BINARY});
    }
    return run_zerb_stdio(how);
  };
  const auto small = run("", "tiny.zrb");
  ASSERT_EQ(small.exit_code, 0);
  std::vector<std::string> cores = {""};
  if (file_exists("/usr/bin/taskset")) {
    cores.push_back("0");
    if (sysconf(_SC_NPROCESSORS_ONLN) > 1) cores.push_back("0,1");
  }
  for (const std::string& c : cores) {
    const auto r = run(c, "dots.zrb");
    const std::string what = c.empty() ? "every core" : "cores " + c;
    EXPECT_EQ(r.exit_code, 0) << what << r.err;
    // A sanitizer's own memory comes on top of the run's.
    EXPECT_LT(r.peak_kb, small.peak_kb + 12 * 1024) << what;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(r.peak_kb, 16 * 1024) << what;
#endif
  }
}

// Under an address-space limit, a run that one core completes completes on every
// core too, with the same scene: where the threads or their buffers cannot be had,
// the work is done in turn.
TEST(Memory, AddressSpaceLimitFallsBackToOneCore) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit here";
#endif
  if (!file_exists("/usr/bin/taskset")) GTEST_SKIP() << "no /usr/bin/taskset";
  TempDir dir;
  std::string dots;
  for (int i = 0; i < 3000; ++i) {
    dots += std::to_string(i % 97) + "." + std::to_string(i % 10) + " " + std::to_string(i / 97) +
            " " + std::to_string(i % 13) + " " + std::to_string(i % 5) + ".5\n";
  }
  write_file(dir.file("dots.zrb"), dots);
  bool one_core_passed = false;
  for (int limit_mb : {8, 12, 16, 20, 24, 28}) {
    const std::string limit = "ulimit -v " + std::to_string(limit_mb * 1000) + "; exec ";
    const auto one = run_shell(limit + "taskset -c 0 \"$ZERB\" /qt -i dots.zrb -o one.pov",
                               dir.path());
    const auto every = run_shell(limit + "\"$ZERB\" /qt -i dots.zrb -o every.pov", dir.path());
    if (one.exit_code != 0) continue;
    one_core_passed = true;
    EXPECT_EQ(every.exit_code, 0) << limit_mb << " MB: " << every.out;
    EXPECT_EQ(every.out, "") << limit_mb << " MB";
    EXPECT_TRUE(read_file(dir.file("every.pov")) == read_file(dir.file("one.pov")))
        << limit_mb << " MB";
  }
  EXPECT_TRUE(one_core_passed);
}

}  // namespace
}  // namespace zerb
