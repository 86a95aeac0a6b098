// Faults met by a whole run: full disks, killed processes, unwritable folders, links,
// pipes. Whatever happens, an existing scene file and the dot file stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>  // strsignal
#include <filesystem>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "format_rows_util.h"
#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::exec_args;
using testing::file_exists;
using testing::list_dir;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::run_shell;
using testing::run_zerb_binary;
using testing::TempDir;
using testing::usage_text;
using testing::write_file;

const std::string kOldScene = "old scene, kept byte for byte\n";
const std::string kThanks = "\nThank you for using ZERB!\n";
const std::string kWriteError = "ZERB ERR: error writing output file\n";
const std::string kOpenOutputError = "ZERB ERR: unable to open output file\n";

// A chain of `n` dots with changing radii, so that both kinds of connector appear.
std::string chain_of(int n) {
  std::string dots;
  for (int i = 0; i < n; ++i) {
    dots += std::to_string(i) + " " + std::to_string(i % 7) + " 0." + std::to_string(i % 3 + 1) +
            " " + std::to_string(i % 2 + 1) + "\n";
  }
  return dots;
}

// A folder holding dots.zrb with a short chain and scene.pov with kOldScene.
struct SceneFolder {
  TempDir dir;
  explicit SceneFolder(const std::string& dots = chain_of(5)) {
    write_file(dir.file("dots.zrb"), dots);
    write_file(dir.file("scene.pov"), kOldScene);
  }
  std::string scene() const { return read_file(dir.file("scene.pov")); }
  std::vector<std::string> entries() const { return list_dir(dir.path()); }
};

const std::vector<std::string> kDotsAndScene = {"dots.zrb", "scene.pov"};

TEST(Fault, WriteErrorComesAfterAllThePassesText) {
  SceneFolder f;
  auto good = run_zerb_binary({"-i", "dots.zrb", "-o", "scene.pov"}, f.dir.path());
  auto full = run_zerb_binary({"-i", "dots.zrb", "-o", "/dev/full"}, f.dir.path());
  ASSERT_EQ(good.exit_code, 0);
  EXPECT_EQ(full.exit_code, 1);
  // The same console text, but for the scene's name and the last line.
  std::string expected = good.output;
  const std::string name = "Generating output file: scene.pov";
  const size_t at = expected.find(name);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, name.size(), "Generating output file: /dev/full");
  ASSERT_TRUE(expected.ends_with(kThanks));
  expected.replace(expected.size() - kThanks.size(), kThanks.size(), kWriteError);
  EXPECT_EQ(full.output, expected);
}

// A regular scene file on a disk that fills up: the file size limit makes the
// writes fail as a full disk does (with the signal ignored, write reports EFBIG).
// The second case fills the disk well past the first blocks, where more than one
// core formats the text.
TEST(Fault, FullDiskKeepsTheOldScene) {
  for (auto [dots, limit_kb] : {std::pair{3000, "32"}, std::pair{40000, "8192"}}) {
    SceneFolder f(chain_of(dots));
    auto r =
        run_process("/bin/bash",
                    {"-c", std::string("trap '' XFSZ; ulimit -f ") + limit_kb + "; exec \"$@\"",
                     "bash", ZERB_BINARY, "/qt", "-i", "dots.zrb", "-o", "scene.pov"},
                    f.dir.path());
    EXPECT_EQ(r.exit_code, 1) << dots;
    EXPECT_EQ(r.output, kWriteError) << dots;
    EXPECT_EQ(f.scene(), kOldScene) << dots;
    EXPECT_EQ(f.entries(), kDotsAndScene) << dots;  // the partial temporary file is gone
  }
}

// A mesh bound for a pipe waits in a temporary file: where that file cannot be
// written (a file size limit, as a full TMPDIR would), the message names its folder,
// not the pipe, which had room.
TEST(Fault, AFullTemporaryFolderIsNamedForAMeshToAPipe) {
  struct Case {
    const char* format;
    std::string err;  // after "zerb: cannot write a temporary file in folder 'DIR/tmp'"
  };
  const Case cases[] = {
      // Their triangles' own temporary file fills first.
      {.format = "ply", .err = ": File too large\n"},
      {.format = "glb", .err = ": File too large\n"},
      {.format = "obj", .err = " for scene file '-': File too large\n"},
      {.format = "stl", .err = " for scene file '-': File too large\n"},
  };
  TempDir dir;
  write_file(dir.file("dots.zrb"), chain_of(3000));
  ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0755), 0);
  for (const FormatRow* row : testing::rows_of(FormatFamily::kMesh)) {
    const Case* c = testing::expected_for(cases, *row);
    if (c == nullptr) continue;
    const auto r = run_shell(std::string("trap '' XFSZ; ulimit -f 64; TMPDIR=\"$PWD/tmp\" "
                                         "\"$ZERB\" /qt --") +
                                 c->format + " -i dots.zrb -o - | wc -c",
                             dir.path());
    EXPECT_EQ(r.out, "0\n") << c->format;
    EXPECT_EQ(r.err, kWriteError + "zerb: cannot write a temporary file in folder '" +
                         dir.file("tmp") + "'" + c->err)
        << c->format;
  }
}

TEST(Fault, FailedRunsKeepTheOldScene) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"invalid option after the names", {"-i", "dots.zrb", "-o", "scene.pov", "/x"}},
      {"repeated option", {"-o", "scene.pov", "/3", "/4"}},
      {"conflicting options", {"-i", "dots.zrb", "-o", "scene.pov", "/c", "/m"}},
      {"missing dot file", {"-i", "absent.zrb", "-o", "scene.pov"}},
      {"dot file that is a folder", {"-i", "folder", "-o", "scene.pov"}},
      {"value longer than 80 characters", {"-i", "long.zrb", "-o", "scene.pov"}},
  };
  for (const Case& c : cases) {
    SceneFolder f;
    mkdir(f.dir.file("folder").c_str(), 0755);
    write_file(f.dir.file("long.zrb"), "0 0 0 1\n" + std::string(81, '1') + " 0 0 1\n");
    chmod(f.dir.file("scene.pov").c_str(), 0640);
    const auto before = f.entries();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "/qt");
    auto r = run_zerb_binary(args, f.dir.path());
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(f.scene(), kOldScene) << c.what;
    EXPECT_EQ(f.entries(), before) << c.what;
    struct stat st;
    ASSERT_EQ(stat(f.dir.file("scene.pov").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
  }
}

// Starts zerb with `args` in `dir`, standard input from /dev/null, standard output
// on `out` (/dev/null when -1) and standard error into the file `err`; returns its
// process id.
pid_t start_run(const std::string& dir, const std::vector<std::string>& args, int out = -1,
                const std::string& err = "/dev/null") {
  const std::string binary = ZERB_BINARY;
  std::vector<char*> argv = exec_args(binary, args);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(out >= 0 ? out : open("/dev/null", O_WRONLY), STDOUT_FILENO);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    const rlimit no_core = {0, 0};  // a signal that dumps core leaves no file either
    setrlimit(RLIMIT_CORE, &no_core);
    execv(ZERB_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the run `pid` to end and returns its status. A run stopped by a
// job-control signal is continued, as a shell's fg would: the continue that follows
// the stop can be lost while the sanitizers' leak check traces the exiting process.
// A run that has not ended within two minutes is killed, so that the test fails
// rather than waits for ever.
int wait_for_end(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (got == pid && WIFSTOPPED(status)) {
      kill(pid, SIGCONT);
    } else if (got == pid || (got < 0 && errno != EINTR)) {
      return status;
    } else if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run did not end within two minutes";
      return status;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Starts `zerb /qt -i dots.zrb -o scene.pov` in `dir`, both standard streams on
// /dev/null; returns its process id.
pid_t start_quiet_run(const std::string& dir) {
  return start_run(dir, {"/qt", "-i", "dots.zrb", "-o", "scene.pov"});
}

// True when the folder `dir` can hold unnamed files, which no killed run leaves behind.
bool has_unnamed_files(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The size of the file that process `pid` has open in folder `dir` other than
// the ones named `skip`, or -1 when it has none.
off_t open_file_size(pid_t pid, const std::string& dir, const std::vector<std::string>& skip) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (ec || target.rfind(dir + "/", 0) != 0) continue;
    bool skipped = false;
    for (const std::string& name : skip) skipped |= target == dir + "/" + name;
    struct stat st;
    if (!skipped && stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
  }
  return -1;
}

// Killed part way through a large conversion, the run leaves the old scene as it
// was, and nothing else: SIGKILL leaves a temporary file only where the folder
// cannot hold unnamed files.
void kill_part_way(int sig) {
  SceneFolder f(chain_of(200000));
  const pid_t pid = start_quiet_run(f.dir.path());
  ASSERT_GE(pid, 0);
  // Wait until scene text has reached the temporary file, then kill.
  bool written = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    if (open_file_size(pid, f.dir.path(), {"dots.zrb", "scene.pov"}) > 0) {
      written = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!exited) {
    kill(pid, sig);
    status = wait_for_end(pid);
  }
  ASSERT_FALSE(exited) << "the run ended before scene text reached its temporary file";
  ASSERT_TRUE(written) << "no scene text in a temporary file within 20 s";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
  EXPECT_EQ(f.scene(), kOldScene);
  std::vector<std::string> entries = f.entries();
  if (sig == SIGKILL && !has_unnamed_files(f.dir.path())) {
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].rfind(".zerb-", 0), 0u) << entries[0];
    entries.erase(entries.begin());
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"dots.zrb", "scene.pov"})) << strsignal(sig);
}

TEST(Fault, KilledRunKeepsTheOldScene) { kill_part_way(SIGKILL); }

TEST(Fault, InterruptedRunKeepsTheOldSceneAndRemovesItsTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE}) {
    kill_part_way(sig);
  }
}

// A file size limit with its signal left as it comes: the write error, not death.
TEST(Fault, FileSizeLimitIsAWriteError) {
  SceneFolder f(chain_of(3000));
  auto r = run_shell("ulimit -f 32; \"$ZERB\" /qt -i dots.zrb -o scene.pov", f.dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, kWriteError);
  EXPECT_EQ(r.err, "zerb: cannot write scene file 'scene.pov': File too large\n");
  EXPECT_EQ(f.scene(), kOldScene);
  EXPECT_EQ(f.entries(), kDotsAndScene);
}

// A console reader that goes away ends the run quietly, and nothing is left: in
// the checks' text, or in the generation's, which on more than one core a thread
// of its own writes.
TEST(Fault, ConsoleReaderThatGoesAwayLeavesNothing) {
  SceneFolder f(chain_of(100000));
  for (const char* reader : {"head -c 100 >/dev/null", "grep -q -m1 'passed error tests'"}) {
    auto r = run_shell(std::string("\"$ZERB\" -i dots.zrb -o scene.pov | ") + reader +
                           "; exit ${PIPESTATUS[0]}",
                       f.dir.path());
    EXPECT_EQ(r.exit_code, 128 + SIGPIPE) << reader;
    EXPECT_EQ(r.err, "") << reader;
    EXPECT_TRUE(f.scene() == kOldScene) << reader;
    EXPECT_EQ(f.entries(), kDotsAndScene) << reader;
  }
}

// The note on standard error of a run that a signal ended once its scene was in place.
std::string written_note(const std::string& scene) {
  return "zerb: scene file '" + scene + "' was written; a signal then ended the run\n";
}

// Events on the names in a folder, as inotify reports them.
class FolderWatch {
 public:
  FolderWatch(const std::string& dir, uint32_t events) : fd_(inotify_init1(IN_CLOEXEC)) {
    ok_ = fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), events) >= 0;
  }
  ~FolderWatch() { close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  bool ok() const { return ok_; }

  // Waits for the next event on a name that starts with `prefix`, or until the
  // process `pid` ends (its status then in `status`); true when the event came first.
  bool next(const std::string& prefix, pid_t pid, int& status) {
    for (;;) {
      while (at_ < len_) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf_ + at_);
        at_ += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len > 0 && std::string(e->name).starts_with(prefix)) return true;
      }
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        len_ = read(fd_, buf_, sizeof buf_);
        at_ = 0;
        continue;
      }
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
    }
  }

 private:
  int fd_;
  bool ok_ = false;
  alignas(inotify_event) char buf_[4096];
  ssize_t len_ = 0, at_ = 0;
};

// A signal the moment the complete scene gets its temporary name, with the
// console in a regular file, which a thread of its own writes: the old scene
// stays or the new one is in place, nothing is left beside it, and a run that the
// signal ended after its scene was in place says so.
TEST(Fault, SignalWhileTheFinishedSceneIsNamed) {
  SceneFolder f(chain_of(100000));
  TempDir logs;
  ASSERT_EQ(run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "full.pov"}, f.dir.path()).exit_code,
            0);
  const std::string full = read_file(f.dir.file("full.pov"));
  unlink(f.dir.file("full.pov").c_str());
  for (int sig : {SIGPIPE, SIGTERM}) {
    for (int run = 0; run < 3; ++run) {
      write_file(f.dir.file("scene.pov"), kOldScene);
      FolderWatch watch(f.dir.path(), IN_CREATE);
      ASSERT_TRUE(watch.ok());
      const int log = open(logs.file("log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const pid_t pid = start_run(f.dir.path(), {"-i", "dots.zrb", "-o", "scene.pov"}, log,
                                  logs.file("err.txt"));
      close(log);
      int status = 0;
      if (watch.next(".zerb-", pid, status)) {
        kill(pid, sig);
        status = wait_for_end(pid);
      }
      const std::string scene = f.scene();
      const std::string err = read_file(logs.file("err.txt"));
      const std::string what = std::string(strsignal(sig)) + ", run " + std::to_string(run);
      EXPECT_EQ(f.entries(), kDotsAndScene) << what;
      for (const std::string& e : f.entries()) {
        if (e.starts_with(".zerb-")) unlink(f.dir.file(e).c_str());  // for the next run
      }
      EXPECT_TRUE(scene == kOldScene || scene == full) << what;
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), sig) << what;
        EXPECT_EQ(err, scene == full ? written_note("scene.pov") : "") << what;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
        EXPECT_EQ(scene, full) << what;
        EXPECT_EQ(err, "") << what;
      }
    }
  }
}

// The temporary name of a scene that replaces another lives for as long as the
// rename takes, not the file system's write of the new scene or its freeing of
// the old one: signals are held off that long.
TEST(Fault, TemporaryNameLivesForMicroseconds) {
  SceneFolder f(chain_of(200000));
  // The shortest of several lives: on a loaded machine any one run may be preempted
  // while the name exists.
  double shortest_ms = 1e9;
  for (int run = 0; run < 20 && shortest_ms >= 2.0; ++run) {
    FolderWatch watch(f.dir.path(), IN_CREATE | IN_MOVED_FROM);
    ASSERT_TRUE(watch.ok());
    const pid_t pid = start_quiet_run(f.dir.path());
    int status = 0;
    const bool made = watch.next(".zerb-", pid, status);
    const auto named = std::chrono::steady_clock::now();
    const bool moved = made && watch.next(".zerb-", pid, status);
    const std::chrono::duration<double, std::milli> life = std::chrono::steady_clock::now() - named;
    if (made) waitpid(pid, &status, 0);
    ASSERT_TRUE(moved);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    shortest_ms = std::min(shortest_ms, life.count());
  }
  EXPECT_LT(shortest_ms, 2.0);
}

// Signals of every kind at random moments of the first milliseconds: the run
// either completes or leaves the folder as it was.
TEST(Fault, EarlyInterruptsLeaveNothing) {
  SceneFolder f(chain_of(300));
  auto complete = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "full.pov"}, f.dir.path());
  ASSERT_EQ(complete.exit_code, 0);
  const std::string full = read_file(f.dir.file("full.pov"));
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
  srand(12345);
  int killed = 0;
  for (int run = 0; run < 240; ++run) {
    const int sig = signals[run % 8];
    const pid_t pid = start_quiet_run(f.dir.path());
    ASSERT_GE(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(200 + rand() % 1800));
    kill(pid, sig);
    const int status = wait_for_end(pid);
    if (WIFSIGNALED(status)) ++killed;
    const std::string scene = f.scene();
    ASSERT_TRUE(scene == kOldScene || scene == full) << "run " << run;
    ASSERT_EQ(f.entries(), (std::vector<std::string>{"dots.zrb", "full.pov", "scene.pov"}))
        << "run " << run << ", " << strsignal(sig);
    write_file(f.dir.file("scene.pov"), kOldScene);
  }
  EXPECT_GT(killed, 0) << "no run was interrupted: the moments are too late";
}

// True when the file `path` holds exactly `text`; read in pieces, for scenes of
// hundreds of megabytes.
bool file_holds(const std::string& path, const std::string& text) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != text.size()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string block(size_t{1} << 20, '\0');
  size_t at = 0;
  while (fd >= 0 && at < text.size()) {
    const ssize_t n = read(fd, block.data(), block.size());
    if (n <= 0 ||
        text.compare(at, static_cast<size_t>(n), block.data(), static_cast<size_t>(n)) != 0) {
      break;
    }
    at += static_cast<size_t>(n);
  }
  if (fd >= 0) close(fd);
  return at == text.size();
}

// Where a run's console text goes, and what reads it: a pseudo-terminal or a pipe
// whose reader takes all that comes, a regular file, /dev/null.
class Console {
 public:
  enum Kind { TERMINAL, PIPE, FILE, NULL_DEVICE };
  static constexpr Kind kKinds[] = {TERMINAL, PIPE, FILE, NULL_DEVICE};
  static const char* name(Kind k) {
    return k == TERMINAL ? "a terminal" : k == PIPE ? "a pipe" : k == FILE ? "a file" : "/dev/null";
  }

  Console(Kind kind, const std::string& file) {
    int ends[2] = {-1, -1};  // the reading end, the writing end
    if (kind == TERMINAL) {
      if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return;
    } else if (kind == PIPE) {
      if (pipe(ends) != 0) return;
    } else {
      ends[1] = kind == FILE ? open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                             : open("/dev/null", O_WRONLY);
    }
    for (int fd : ends) {
      if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    in_ = ends[0];
    out_ = ends[1];
  }
  ~Console() { finish(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // What the run's standard output is to be.
  int out() const { return out_; }
  // Once the run has started: the writing end is the run's alone, and the reader
  // starts only now, so that no thread of the test is starting up (in the middle of
  // an allocation, say) at the moment the run is forked.
  void started() {
    if (out_ >= 0) close(out_);
    out_ = -1;
    if (in_ >= 0) {
      reader_ = std::thread([fd = std::exchange(in_, -1)] {
        char buf[65536];
        for (;;) {
          const ssize_t n = read(fd, buf, sizeof buf);
          if (n > 0 || (n < 0 && errno == EINTR)) continue;
          break;  // the end of the pipe, or of the terminal's last writer
        }
        close(fd);
      });
    }
  }
  // Once the run has ended: waits for the reader.
  void finish() {
    started();
    if (reader_.joinable()) reader_.join();
  }

 private:
  int in_ = -1;
  int out_ = -1;
  std::thread reader_;
};

int number_from_environment(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : otherwise;
}

// Every signal a program may catch, at random moments of a whole run, with the
// console on a terminal, in a pipe, in a file and on /dev/null, replacing a scene
// or making a new one: nothing is ever left beside the scene, the scene is the
// old one or the complete new one, and a run that a signal ended once its scene
// was in place says so. ZERB_SIGNAL_RUNS and ZERB_SIGNAL_DOTS set the number of
// runs and the size of the dot file.
TEST(Fault, SignalsAtRandomMomentsLeaveNothing) {
  const int runs = number_from_environment("ZERB_SIGNAL_RUNS", 64);
  const int dots = number_from_environment("ZERB_SIGNAL_DOTS", 20000);
  std::vector<int> signals;
  for (int sig = 1; sig < 32; ++sig) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer takes these for faults of its own and ends the run with 1.
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) continue;
    // Its leak check at exit attaches a tracer that waits for the stop the attach
    // sends; a continue in that moment discards the stop, and the tracer and the run
    // then wait for each other for ever.
    if (sig == SIGCONT || sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) continue;
#endif
    if (sig != SIGKILL && sig != SIGSTOP) signals.push_back(sig);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  SceneFolder f(chain_of(dots));
  TempDir logs;
  const std::vector<std::string> args = {"-i", "dots.zrb", "-o", "scene.pov"};
  const std::string scene_path = f.dir.file("scene.pov");
  const std::string err_path = logs.file("err.txt");
  using Clock = std::chrono::steady_clock;
  // The complete scene, and how long a whole run takes with each console: the
  // moments are drawn from that and a fifth more.
  std::mt19937 rng(20260);
  std::vector<std::uniform_int_distribution<int64_t>> moment;
  for (Console::Kind kind : Console::kKinds) {
    const auto start = Clock::now();
    Console console(kind, logs.file("console.txt"));
    const pid_t pid = start_run(f.dir.path(), args, console.out(), err_path);
    console.started();
    int status = 0;
    waitpid(pid, &status, 0);
    console.finish();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    moment.emplace_back(0, took.count() * 6 / 5);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Console::name(kind);
  }
  const std::string full = read_file(scene_path);
  int interrupted = 0, after_the_scene = 0;
  for (int run = 0; run < runs; ++run) {
    const int sig = signals[static_cast<size_t>(run) % signals.size()];
    const Console::Kind kind = Console::kKinds[run % 4];
    const bool replacing = run / 4 % 2 == 0;
    const std::string what = "run " + std::to_string(run) + ", " + strsignal(sig) +
                             ", console on " + Console::name(kind) +
                             (replacing ? ", replacing a scene" : ", a new scene");
    if (replacing) {
      write_file(scene_path, kOldScene);
    } else {
      unlink(scene_path.c_str());
    }
    write_file(err_path, "");  // for a run ended before it opens the file
    Console console(kind, logs.file("console.txt"));
    const pid_t pid = start_run(f.dir.path(), args, console.out(), err_path);
    ASSERT_GE(pid, 0);
    console.started();
    std::this_thread::sleep_for(std::chrono::microseconds(moment[kind](rng)));
    kill(pid, sig);
    if (sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) kill(pid, SIGCONT);
    const int status = wait_for_end(pid);
    console.finish();

    const bool complete = file_holds(scene_path, full);
    const bool kept = replacing ? file_holds(scene_path, kOldScene) : !file_exists(scene_path);
    ASSERT_TRUE(complete || kept) << what;
    ASSERT_EQ(f.entries(), complete || replacing ? kDotsAndScene
                                                 : std::vector<std::string>{"dots.zrb"})
        << what;
    const std::string err = read_file(err_path);
    if (WIFSIGNALED(status)) {
      ++interrupted;
      after_the_scene += complete;
      ASSERT_EQ(WTERMSIG(status), sig) << what;
      ASSERT_EQ(err, complete ? written_note("scene.pov") : "") << what;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ", status " << status;
      ASSERT_TRUE(complete) << what;
      ASSERT_EQ(err, "") << what;
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was interrupted: the moments are too late";
  RecordProperty("interrupted", interrupted);
  RecordProperty("interrupted_once_the_scene_was_in_place", after_the_scene);
}

// Names as long as the system takes: a base name of 255 bytes, a path of 4,095.
TEST(Fault, LongestSceneNames) {
  SceneFolder f;
  std::string deep = f.dir.path();
  // Folders until what is left for the base name fits in 255 bytes.
  while (4094 - deep.size() > 255) {
    const size_t folder = std::min<size_t>(200, 4094 - deep.size() - 101);
    deep += '/';
    deep.append(folder, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const std::string longest_path = deep + "/" + std::string(4095 - deep.size() - 1, 'p');
  ASSERT_EQ(longest_path.size(), 4095u);
  const std::string longest_base = f.dir.file(std::string(255, 'b'));
  auto good = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "good.pov"}, f.dir.path());
  ASSERT_EQ(good.exit_code, 0);
  const std::string scene = read_file(f.dir.file("good.pov"));
  for (const std::string& name : {longest_base, longest_path}) {
    for (int pass = 0; pass < 2; ++pass) {  // created, then replaced
      auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", name}, f.dir.path());
      EXPECT_EQ(r.exit_code, 0) << name.size() << " bytes, pass " << pass;
      EXPECT_EQ(r.output, "");
      EXPECT_EQ(read_file(name), scene);
    }
  }
  EXPECT_EQ(list_dir(deep).size(), 1u);
  // One byte more is refused when opened, as a plain open would refuse it.
  auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", longest_base + "b"}, f.dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, kOpenOutputError + usage_text());
}

// With descriptors 0, 1 and 2 closed, the scene still gets the scene alone.
TEST(Fault, ClosedStandardDescriptors) {
  SceneFolder f;
  auto good = run_zerb_binary({"-i", "dots.zrb", "-o", "good.pov"}, f.dir.path());
  ASSERT_EQ(good.exit_code, 0);
  for (const char* closing : {"<&- >&-", "<&- >&- 2>&-", ">&-", "2>&-"}) {
    auto r = run_shell(std::string("\"$ZERB\" -i dots.zrb -o scene.pov ") + closing, f.dir.path());
    EXPECT_EQ(r.exit_code, 0) << closing;
    EXPECT_EQ(f.scene(), read_file(f.dir.file("good.pov"))) << closing;
    write_file(f.dir.file("scene.pov"), kOldScene);
  }
}

// Runs `command` (zerb by default, console text and all, on dots.zrb into
// scene.pov) in `dir`, with standard output a pipe read only until `until` has
// come: the run then waits on the full pipe while `change` alters a file, and the
// rest is read.
testing::ShellResult run_while_changing(
    const std::string& dir, const std::string& until, const std::function<void()>& change,
    const std::vector<std::string>& command = {ZERB_BINARY, "-i", "dots.zrb", "-o",
                                               "scene.pov"}) {
  TempDir errors_dir;
  const std::string errors_file = errors_dir.file("errors");
  int out[2];
  if (pipe(out) != 0) return {};
  const std::vector<std::string> args(command.begin() + 1, command.end());
  std::vector<char*> argv = exec_args(command[0], args);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    int err = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  testing::ShellResult r;
  bool changed = false;
  char buf[4096];
  for (;;) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
    if (!changed && r.out.find(until) != std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      change();
      changed = true;
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = read_file(errors_file);
  if (!changed) r.err += "(never changed: '" + until + "' did not come)";
  return r;
}

// The dot file changed under the run, in each way and at each stage: never a
// scene, never exit 0, and a message that says why.
TEST(Fault, DotFileChangedDuringTheRun) {
  constexpr int kDots = 200000;
  constexpr int kLine = 150000;  // counted from 0
  const std::string dots = chain_of(kDots);
  size_t at = 0;
  for (int i = 0; i < kLine; ++i) at = dots.find('\n', at) + 1;
  const std::string path_of_dots = "dots.zrb";

  enum Change { NOT_A_NUMBER, ANOTHER_DIGIT, APPENDED, TRUNCATED };
  auto apply = [&](const std::string& path, Change c) {
    int fd = open(path.c_str(), O_WRONLY | (c == APPENDED ? O_APPEND : 0));
    ASSERT_GE(fd, 0);
    const std::string text = c == NOT_A_NUMBER    ? "nan inf -inf 1e999"
                             : c == ANOTHER_DIGIT ? "9"
                                                  : "x y z w\n";
    if (c == TRUNCATED) {
      ASSERT_EQ(ftruncate(fd, off_t(at)), 0);
    } else if (c == APPENDED) {
      ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    } else {
      ASSERT_EQ(pwrite(fd, text.data(), text.size(), off_t(at)), ssize_t(text.size()));
    }
    close(fd);
  };
  const std::string kChanged = "ZERB ERR: input file changed during the run\n";
  const std::string kWholeFile = "zerb: dot file 'dots.zrb' changed during the run\n";
  auto line_error = [](int line, const std::string& text) {
    return "dots.zrb:" + std::to_string(line) +
           ":1: error: the file changed during the run; this line no longer passes the checks\n" +
           text + "\n^\n";
  };
  const std::string kDuringCheck = "* Line 1000:";
  const std::string kDuringGeneration = "Input file passed error tests.";
  const std::string kFaulty =
      "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n";
  struct Case {
    const char* what;
    const std::string& until;
    Change change;
    std::string out_tail;  // how standard output ends
    std::string err;       // all of standard error
  };
  const std::string nan_line =
      "nan inf -inf 1e999" + dots.substr(at + 18, dots.find('\n', at + 18) - at - 18);
  const std::vector<Case> cases = {
      // Met by the checking pass, a changed line is just a faulty line.
      {"not a number, checking", kDuringCheck, NOT_A_NUMBER, kFaulty,
       "dots.zrb:" + std::to_string(kLine + 1) + ":1: error: invalid character 'n'\n" + nan_line +
           "\n^\n"},
      {"another digit, checking", kDuringCheck, ANOTHER_DIGIT,
       "Input file passed error tests.\n" + kChanged, kWholeFile},
      {"appended, checking", kDuringCheck, APPENDED, kFaulty,
       "dots.zrb:" + std::to_string(kDots + 1) + ":1: error: invalid character 'x'\nx y z w\n^\n"},
      {"truncated, checking", kDuringCheck, TRUNCATED,
       "Input file passed error tests.\n" + kChanged, kWholeFile},
      {"not a number, generating", kDuringGeneration, NOT_A_NUMBER, "\n" + kChanged,
       line_error(kLine + 1, nan_line)},
      {"another digit, generating", kDuringGeneration, ANOTHER_DIGIT,
       " dots connected.\n" + kChanged, kWholeFile},
      {"appended, generating", kDuringGeneration, APPENDED, "\n" + kChanged,
       line_error(kDots + 1, "x y z w")},
      {"truncated, generating", kDuringGeneration, TRUNCATED, " dots connected.\n" + kChanged,
       kWholeFile},
  };
  for (const Case& c : cases) {
    SceneFolder f(dots);
    const auto r =
        run_while_changing(f.dir.path(), c.until, [&] { apply(f.dir.file("dots.zrb"), c.change); });
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_TRUE(r.out.ends_with(c.out_tail))
        << c.what << ": " << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 200));
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(f.scene(), kOldScene) << c.what;
    EXPECT_EQ(f.entries(), kDotsAndScene) << c.what;
  }
}

// Standard error says which scene file could not be had and why, in the system's words.
TEST(Fault, SceneFailuresSayWhy) {
  SceneFolder f;
  mkdir(f.dir.file("folder").c_str(), 0755);
  struct Case {
    const char* name;
    std::string err_start;
  };
  const std::vector<Case> cases = {
      {"folder", "zerb: cannot open scene file 'folder': Is a directory\n"},
      {"missing/s.pov",
       "zerb: cannot open scene file 'missing/s.pov': No such file or directory\n"},
      {"dots.zrb/s.pov", "zerb: cannot open scene file 'dots.zrb/s.pov': Not a directory\n"},
      // A folder that takes no files of ours: the reason varies with the system.
      {"/proc/zerb.pov",
       "zerb: cannot create a temporary file in folder '/proc' for scene file "
       "'/proc/zerb.pov': "},
  };
  for (const Case& c : cases) {
    auto r = run_shell(std::string("\"$ZERB\" /qt -i dots.zrb -o '") + c.name + "'", f.dir.path());
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.out, kOpenOutputError + usage_text()) << c.name;
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
  }
}

// The other way round from a scene name that links to the dot file.
TEST(Fault, DotFileNamedThroughALinkIsStillTheInput) {
  SceneFolder f;
  const std::string dots = read_file(f.dir.file("dots.zrb"));
  ASSERT_EQ(symlink("dots.zrb", f.dir.file("link.zrb").c_str()), 0);
  auto r = run_zerb_binary({"/qt", "-i", "link.zrb", "-o", "./dots.zrb"}, f.dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "ZERB ERR: output file is the input file\n");
  EXPECT_EQ(read_file(f.dir.file("dots.zrb")), dots);
  EXPECT_EQ(f.entries(), (std::vector<std::string>{"dots.zrb", "link.zrb", "scene.pov"}));
}

// Runs zerb as a user other than root: as root, as `nobody` through setpriv; as
// anyone else, as that user.
struct OtherUser {
  std::string binary;               // empty when no such user can be had
  std::vector<std::string> prefix;  // arguments before zerb's own
  std::string why_not;
};

OtherUser other_user(const std::string& dir) {
  if (geteuid() != 0) return {ZERB_BINARY, {}, ""};
  if (access("/usr/bin/setpriv", X_OK) != 0) {
    return {"", {}, "running as root, and no /usr/bin/setpriv to become nobody"};
  }
  OtherUser u{"/usr/bin/setpriv",
              {"--reuid=65534", "--regid=65534", "--clear-groups", ZERB_BINARY}, ""};
  // The bare command line shows whether nobody can run the binary at all.
  auto probe = run_process(u.binary, u.prefix, dir);
  if (probe.exit_code != 0 || probe.output != usage_text()) {
    return {"", {}, "running as root, and nobody (uid 65534) cannot run " ZERB_BINARY
                    " (is a folder on its path shut to other users?)"};
  }
  return u;
}

ProcessResult run_as(const OtherUser& u, const std::vector<std::string>& args,
                     const std::string& dir) {
  std::vector<std::string> all = u.prefix;
  all.insert(all.end(), args.begin(), args.end());
  return run_process(u.binary, all, dir);
}

TEST(Fault, WhatTheUserMayNotWriteOrReadIsRefused) {
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  OtherUser user = other_user(dir.path());
  if (user.binary.empty()) GTEST_SKIP() << user.why_not;

  // locked/: a folder the user may not write, holding a scene it could write.
  // open/: a folder the user may write, holding a scene it may not write.
  const std::string dots = chain_of(3);
  write_file(dir.file("dots.zrb"), dots);
  write_file(dir.file("secret.zrb"), dots);
  chmod(dir.file("secret.zrb").c_str(), 0);
  mkdir(dir.file("locked").c_str(), 0755);
  mkdir(dir.file("open").c_str(), 0777);
  chmod(dir.file("open").c_str(), 0777);
  write_file(dir.file("locked/scene.pov"), kOldScene);
  chmod(dir.file("locked/scene.pov").c_str(), 0666);
  write_file(dir.file("open/scene.pov"), kOldScene);
  chmod(dir.file("open/scene.pov").c_str(), 0444);
  chmod(dir.file("locked").c_str(), 0555);

  struct Case {
    const char* input;
    const char* output;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"dots.zrb", "locked/new.pov", kOpenOutputError + usage_text()},
      {"dots.zrb", "locked/scene.pov", kOpenOutputError + usage_text()},
      {"dots.zrb", "open/scene.pov", kOpenOutputError + usage_text()},
      {"secret.zrb", "open/new.pov", usage_text() + "ZERB ERR: unable to open input file\n"},
  };
  for (const Case& c : cases) {
    auto r = run_as(user, {"/qt", "-i", c.input, "-o", c.output}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << c.output;
    EXPECT_EQ(r.output, c.console) << c.output;
  }
  EXPECT_EQ(read_file(dir.file("locked/scene.pov")), kOldScene);
  EXPECT_EQ(read_file(dir.file("open/scene.pov")), kOldScene);
  EXPECT_EQ(list_dir(dir.file("locked")), std::vector<std::string>{"scene.pov"});
  EXPECT_EQ(list_dir(dir.file("open")), std::vector<std::string>{"scene.pov"});
}

// A folder that the user can no longer write once the scene is under way: the
// scene cannot be put in place, and nothing is left in the folder.
TEST(Fault, FolderThatTurnsReadOnly) {
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  OtherUser user = other_user(dir.path());
  if (user.binary.empty()) GTEST_SKIP() << user.why_not;
  write_file(dir.file("dots.zrb"), chain_of(100000));
  mkdir(dir.file("open").c_str(), 0777);
  chmod(dir.file("open").c_str(), 0777);
  write_file(dir.file("open/scene.pov"), kOldScene);
  chmod(dir.file("open/scene.pov").c_str(), 0666);
  std::vector<std::string> command = {user.binary};
  command.insert(command.end(), user.prefix.begin(), user.prefix.end());
  for (const char* a : {"-i", "dots.zrb", "-o", "open/scene.pov"}) command.push_back(a);
  auto r = run_while_changing(
      dir.path(), "Input file passed error tests.",
      [&] { chmod(dir.file("open").c_str(), 0555); }, command);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.ends_with(" dots connected.\n" + kWriteError))
      << r.out.substr(r.out.size() - 100);
  EXPECT_EQ(r.err, "zerb: cannot write scene file 'open/scene.pov': Permission denied\n");
  EXPECT_EQ(read_file(dir.file("open/scene.pov")), kOldScene);
  EXPECT_EQ(list_dir(dir.file("open")), std::vector<std::string>{"scene.pov"});
}

TEST(Fault, SceneNamesThatCannotBeOpened) {
  SceneFolder f;
  mkdir(f.dir.file("folder").c_str(), 0755);
  ASSERT_EQ(symlink("loop_b", f.dir.file("loop_a").c_str()), 0);
  ASSERT_EQ(symlink("loop_a", f.dir.file("loop_b").c_str()), 0);
  const auto before = f.entries();
  for (const char* name : {"folder", "folder/", "", "loop_a", "missing/scene.pov"}) {
    auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", name}, f.dir.path());
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(r.output, kOpenOutputError + usage_text()) << name;
  }
  EXPECT_EQ(f.entries(), before);
  EXPECT_TRUE(list_dir(f.dir.file("folder")).empty());
}

// Links are followed to the file they end at, relative to the folder of each link;
// the links themselves stay links.
TEST(Fault, SceneNameThroughLinks) {
  SceneFolder f;
  mkdir(f.dir.file("a").c_str(), 0755);
  mkdir(f.dir.file("b").c_str(), 0755);
  write_file(f.dir.file("b/real.pov"), kOldScene);
  ASSERT_EQ(symlink("../b/hop.pov", f.dir.file("a/first.pov").c_str()), 0);
  ASSERT_EQ(symlink("real.pov", f.dir.file("b/hop.pov").c_str()), 0);
  ASSERT_EQ(symlink("b/fresh.pov", f.dir.file("dangling.pov").c_str()), 0);
  auto is_link = [&](const std::string& name) {
    struct stat st;
    return lstat(f.dir.file(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };

  // A failed run through the links changes nothing.
  write_file(f.dir.file("bad.zrb"), "0 0 0 1\n1 2 3\n");
  auto bad = run_zerb_binary({"/qt", "-i", "bad.zrb", "-o", "a/first.pov"}, f.dir.path());
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(read_file(f.dir.file("b/real.pov")), kOldScene);

  auto direct = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "direct.pov"}, f.dir.path());
  auto chained = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "a/first.pov"}, f.dir.path());
  auto dangling = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "dangling.pov"}, f.dir.path());
  ASSERT_EQ(direct.exit_code, 0);
  EXPECT_EQ(chained.exit_code, 0);
  EXPECT_EQ(dangling.exit_code, 0);
  const std::string scene = read_file(f.dir.file("direct.pov"));
  EXPECT_EQ(read_file(f.dir.file("b/real.pov")), scene);
  EXPECT_EQ(read_file(f.dir.file("b/fresh.pov")), scene);
  EXPECT_TRUE(is_link("a/first.pov"));
  EXPECT_TRUE(is_link("b/hop.pov"));
  EXPECT_TRUE(is_link("dangling.pov"));
  EXPECT_EQ(list_dir(f.dir.file("a")), std::vector<std::string>{"first.pov"});
  EXPECT_EQ(list_dir(f.dir.file("b")),
            (std::vector<std::string>{"fresh.pov", "hop.pov", "real.pov"}));
}

// The other end of the named pipe `path`, on a thread of its own: it reads all
// that is written, or writes `text`.
class PipePeer {
 public:
  enum Role { READER, WRITER };
  PipePeer(std::string path, Role role, std::string text = "")
      : path_(std::move(path)), role_(role), text_(std::move(text)) {
    old_sigpipe_ = signal(SIGPIPE, SIG_IGN);  // a writer left alone gets EPIPE
    thread_ = std::thread([this] { role_ == READER ? read_all() : write_all(); });
  }
  ~PipePeer() { finish(); }
  // Waits for the thread; one still waiting in open for zerb is let go.
  std::string finish() {
    if (thread_.joinable()) {
      int fd = open(path_.c_str(), (role_ == READER ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
      if (fd >= 0) close(fd);
      thread_.join();
      signal(SIGPIPE, old_sigpipe_);
    }
    return text_;
  }

 private:
  void read_all() {
    int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) text_.append(buf, static_cast<size_t>(n));
    }
    close(fd);
  }
  void write_all() {
    int fd = open(path_.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t done = 0; done < text_.size();) {
      ssize_t n = write(fd, text_.data() + done, text_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  }

  std::string path_;
  Role role_;
  std::string text_;
  std::thread thread_;
  void (*old_sigpipe_)(int) = SIG_DFL;
};

TEST(Fault, SceneOnANamedPipeIsWrittenInPlace) {
  SceneFolder f;
  ASSERT_EQ(mkfifo(f.dir.file("pipe").c_str(), 0644), 0);
  auto direct = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "scene.pov"}, f.dir.path());
  ASSERT_EQ(direct.exit_code, 0);
  PipePeer reader(f.dir.file("pipe"), PipePeer::READER);
  auto piped = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "pipe"}, f.dir.path());
  const std::string text = reader.finish();
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.output, "");
  EXPECT_EQ(text, f.scene());
  EXPECT_EQ(f.entries(), (std::vector<std::string>{"dots.zrb", "pipe", "scene.pov"}));

  // Its reader sees the scene as it is written: none is written before the checks pass.
  write_file(f.dir.file("faulty.zrb"), chain_of(20000) + "1 2 x 4\n");
  PipePeer faulty_reader(f.dir.file("pipe"), PipePeer::READER);
  auto faulty = run_zerb_binary({"/qt", "-i", "faulty.zrb", "-o", "pipe"}, f.dir.path());
  EXPECT_EQ(faulty_reader.finish(), "");
  EXPECT_EQ(faulty.exit_code, 1);
}

// A pipe cannot be read twice, which the passes need: it is read once, into a copy,
// and gives the scene the file gives.
TEST(Fault, DotFileOnANamedPipeIsReadLikeTheFile) {
  SceneFolder f;
  ASSERT_EQ(mkfifo(f.dir.file("pipe").c_str(), 0644), 0);
  ASSERT_EQ(run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "direct.pov"}, f.dir.path()).exit_code,
            0);
  PipePeer writer(f.dir.file("pipe"), PipePeer::WRITER, chain_of(5));
  auto r = run_zerb_binary({"/qt", "-i", "pipe", "-o", "scene.pov"}, f.dir.path());
  writer.finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(f.scene(), read_file(f.dir.file("direct.pov")));
}

}  // namespace
}  // namespace zerb
