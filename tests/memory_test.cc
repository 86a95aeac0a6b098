// Memory of whole runs: the peak on input that works the buffers hardest, on one
// core, two and all the machine has, and runs under an address-space limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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
// 3,000 dots in rows.
std::string rows_of_dots() {
  std::string dots;
  for (int i = 0; i < 3000; ++i) {
    dots += std::to_string(i % 97) + "." + std::to_string(i % 10) + " " + std::to_string(i / 97) +
            " " + std::to_string(i % 13) + " " + std::to_string(i % 5) + ".5\n";
  }
  return dots;
}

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

// The dot files and trees of the sweep below: a few thousand dots with a colour
// value, and an SWC tree of 20,000 samples (more than one run of those read side
// by side) that branches every 50, along a spiral.
std::string dots_with_values() {
  std::string dots;
  for (int i = 0; i < 3000; ++i) {
    dots += std::to_string(i % 97) + "." + std::to_string(i % 10) + " " + std::to_string(i / 97) +
            " " + std::to_string(i % 13) + " " + std::to_string(i % 5) + ".5 " +
            std::to_string(i % 17) + "\n";
  }
  return dots;
}

std::string branching_tree() {
  std::string tree;
  for (int i = 1; i <= 20000; ++i) {
    const int parent = i == 1 ? -1 : (i % 50 != 0 ? i - 1 : i / 2);
    const double turn = 0.1 * i;
    tree += std::to_string(i) + " 3 " + std::to_string(0.01 * i * std::cos(turn)) + " " +
            std::to_string(0.01 * i * std::sin(turn)) + " " + std::to_string(0.005 * i) + " 0." +
            std::to_string(5 + i % 4) + " " + std::to_string(parent) + "\n";
  }
  return tree;
}

// zerb with `args` in `dir` on the cores `cpus`, its address space limited to
// `limit_kb`, the console and standard error into the file "console.txt"; its exit
// code, -1 when a signal ended it.
int run_limited(const std::vector<std::string>& args, const std::string& dir, uint64_t limit_kb,
                const cpu_set_t& cpus) {
  std::vector<char*> argv = testing::exec_args(ZERB_BINARY, args);
  const std::string console = dir + "/console.txt";
  const rlimit limit{limit_kb << 10, limit_kb << 10};
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    dup2(in, STDIN_FILENO);
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
      _exit(126);
    }
    execv(ZERB_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct LimitCase {
  const char* name;
  std::vector<std::string> args;  // the dot file or tree is "in"
  std::string (*input)();
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class AddressSpaceSweep : public ::testing::TestWithParam<LimitCase> {};

// Under every address-space limit from the lowest at which one core completes the
// run up to some megabytes more, one core and every core complete it with the same
// scene: threads whose stacks or memory cannot be had, or helpers whose memory runs
// out part way, leave the work to be done in turn. ZERB_LIMIT_STEP_KB and
// ZERB_LIMIT_SPAN_KB set the sweep (100 and 10,000 unless given).
TEST_P(AddressSpaceSweep, EveryCoreCompletesWhatOneCoreDoes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit here";
#endif
  const LimitCase& c = GetParam();
  cpu_set_t every;
  CPU_ZERO(&every);
  ASSERT_EQ(sched_getaffinity(0, sizeof every, &every), 0);
  if (CPU_COUNT(&every) < 2) GTEST_SKIP() << "one core: nothing to compare";
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &every)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  const auto setting = [](const char* name, uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtoull(text, nullptr, 10) : otherwise;
  };
  const uint64_t step = std::max<uint64_t>(1, setting("ZERB_LIMIT_STEP_KB", 100));
  const uint64_t span = setting("ZERB_LIMIT_SPAN_KB", 10000);
  TempDir dir;
  write_file(dir.file("in"), c.input());
  std::vector<std::string> one_args = c.args, every_args = c.args;
  one_args.insert(one_args.end(), {"-o", "one.out"});
  every_args.insert(every_args.end(), {"-o", "every.out"});
  // The lowest limit at which one core completes, to 50 KB.
  uint64_t fails = 1024, completes = 256 * 1024;
  ASSERT_EQ(run_limited(one_args, dir.path(), completes, one), 0)
      << read_file(dir.file("console.txt"));
  while (completes - fails > 50) {
    const uint64_t mid = (fails + completes) / 2;
    (run_limited(one_args, dir.path(), mid, one) == 0 ? completes : fails) = mid;
  }
  int failures = 0;
  for (uint64_t kb = completes; kb <= completes + span && failures < 5; kb += step) {
    const int one_code = run_limited(one_args, dir.path(), kb, one);
    const std::string one_console = read_file(dir.file("console.txt"));
    const int every_code = run_limited(every_args, dir.path(), kb, every);
    const std::string every_console = read_file(dir.file("console.txt"));
    const bool same = one_code == 0 && every_code == 0 &&
                      read_file(dir.file("one.out")) == read_file(dir.file("every.out"));
    EXPECT_EQ(one_code, 0) << kb << " KB, one core: " << one_console;
    EXPECT_EQ(every_code, 0) << kb << " KB, every core: " << every_console;
    EXPECT_TRUE(same || one_code != 0 || every_code != 0) << kb << " KB: the scenes differ";
    EXPECT_EQ(every_console, one_console) << kb << " KB";
    failures += one_code != 0 || every_code != 0 || !same;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressSpaceSweep,
    ::testing::Values(LimitCase{.name = "text", .args = {"/qt", "-i", "in"}, .input = rows_of_dots},
                      LimitCase{.name = "ply", .args = {"/qt", "--ply", "-i", "in"},
                                .input = rows_of_dots},
                      // Few sides: the sweep writes the mesh some hundred times.
                      LimitCase{.name = "tree_glb",
                                .args = {"/qt", "--swc", "--glb", "--sides", "4", "-i", "in"},
                                .input = branching_tree},
                      LimitCase{.name = "color_value",
                                .args = {"/qt", "--color", "value", "-i", "in"},
                                .input = dots_with_values},
                      LimitCase{.name = "simplified_ply",
                                .args = {"/qt", "--simplify", "1%", "--ply", "-i", "in"},
                                .input = rows_of_dots}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerb
