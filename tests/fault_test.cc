// Faults met by a whole run: full disks, killed processes, unwritable folders, links,
// pipes. Whatever happens, an existing scene file and the dot file stay as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>  // strsignal
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "process_util.h"

namespace zerb {
namespace {

using testing::list_dir;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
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
TEST(Fault, FullDiskKeepsTheOldScene) {
  SceneFolder f(chain_of(3000));
  auto r = run_process("/bin/bash",
                       {"-c", "trap '' XFSZ; ulimit -f 32; exec \"$@\"", "bash", ZERB_BINARY,
                        "/qt", "-i", "dots.zrb", "-o", "scene.pov"},
                       f.dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, kWriteError);
  EXPECT_EQ(f.scene(), kOldScene);
  EXPECT_EQ(f.entries(), kDotsAndScene);  // the partial temporary file is gone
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

// Killed part way through a large conversion, the run leaves the old scene as it
// was. An interrupt also removes the temporary file; SIGKILL leaves it behind.
void kill_part_way(int sig, bool temp_stays) {
  SceneFolder f(chain_of(200000));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (chdir(f.dir.path().c_str()) != 0) _exit(126);
    execl(ZERB_BINARY, ZERB_BINARY, "/qt", "-i", "dots.zrb", "-o", "scene.pov",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until scene text has reached the temporary file, then kill.
  std::string temp;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    for (const std::string& name : f.entries()) {
      struct stat st;
      if (name.rfind(".scene.pov.zerb-", 0) == 0 &&
          stat(f.dir.file(name).c_str(), &st) == 0 && st.st_size > 0) {
        temp = name;
      }
    }
    if (!temp.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!exited) {
    kill(pid, sig);
    waitpid(pid, &status, 0);
  }
  ASSERT_FALSE(exited) << "the run ended before scene text reached its temporary file";
  ASSERT_FALSE(temp.empty()) << "no scene text in a temporary file within 20 s";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
  EXPECT_EQ(f.scene(), kOldScene);
  if (temp_stays) {
    EXPECT_EQ(f.entries(), (std::vector<std::string>{temp, "dots.zrb", "scene.pov"}));
  } else {
    EXPECT_EQ(f.entries(), (std::vector<std::string>{"dots.zrb", "scene.pov"}));
  }
}

TEST(Fault, KilledRunKeepsTheOldScene) { kill_part_way(SIGKILL, true); }

TEST(Fault, InterruptedRunKeepsTheOldSceneAndRemovesItsTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) kill_part_way(sig, false);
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
