// Tests of the scene file's replacement, with and without unnamed temporary files.
#include "run/scene_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process_util.h"

namespace zerb {
namespace {

using testing::list_dir;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::string kOld = "old scene\n";

TEST(SceneFile, ReplacesOnlyWhenCommitted) {
  for (bool unnamed : {true, false}) {
    TempDir dir;
    const std::string name = dir.file("scene.pov");
    write_file(name, kOld);
    chmod(name.c_str(), 0640);
    {
      SceneFile scene(unnamed);
      ASSERT_TRUE(scene.open(name)) << scene.why();
      scene.stream().write("abandoned\n");
    }
    EXPECT_EQ(read_file(name), kOld) << unnamed;
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"scene.pov"}) << unnamed;

    SceneFile scene(unnamed);
    ASSERT_TRUE(scene.open(name));
    scene.stream().write("new scene\n");
    ASSERT_TRUE(scene.commit()) << scene.why();
    EXPECT_EQ(read_file(name), "new scene\n") << unnamed;
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"scene.pov"}) << unnamed;
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << unnamed;
  }
}

// A large scene holds no disk room past its end once in place, whichever way it
// was made.
TEST(SceneFile, LargeSceneHoldsOnlyItsBytes) {
  for (bool unnamed : {true, false}) {
    TempDir dir;
    const std::string name = dir.file("scene.pov");
    const std::string line(999, 'x');
    SceneFile scene(unnamed);
    ASSERT_TRUE(scene.open(name)) << scene.why();
    for (int i = 0; i < 24000; ++i) {
      scene.stream().write(line);
      scene.stream().put('\n');
    }
    ASSERT_TRUE(scene.commit()) << scene.why();
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 24000 * 1000) << unnamed;
    EXPECT_LT(st.st_blocks * 512, st.st_size + (1 << 20)) << unnamed;
  }
}

// Where a named temporary file must be had, an ending signal removes it.
TEST(SceneFile, NamedTemporaryFileGoesWithTheProcess) {
  for (int sig : {SIGTERM, SIGINT, SIGPIPE, SIGUSR2, SIGRTMIN + 1}) {
    TempDir dir;
    write_file(dir.file("scene.pov"), kOld);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SceneFile scene(false);
      if (!scene.open(dir.file("scene.pov"))) _exit(2);
      scene.stream().write("part of a scene\n");
      scene.stream().flush();
      if (list_dir(dir.path()).size() != 2) _exit(3);  // the temporary file is there
      raise(sig);
      _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << "signal " << sig << ", status " << status;
    EXPECT_EQ(read_file(dir.file("scene.pov")), kOld);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"scene.pov"}) << sig;
  }
}

// A folder that turns read-only before the complete scene is put in place: a scene
// that had no name leaves nothing, new or replacing an old one. A temporary file
// that had one from the start (a file system without unnamed files) cannot be
// removed: it is emptied, and named for the user.
TEST(SceneFile, FolderThatTurnsReadOnlyBeforeTheCommit) {
  for (bool unnamed : {true, false}) {
    for (bool replacing : {true, false}) {
      const std::string what = std::string(unnamed ? "unnamed" : "named") +
                               (replacing ? ", replacing" : ", new");
      TempDir dir;
      chmod(dir.path().c_str(), 0777);
      const std::string name = dir.file("scene.pov");
      if (replacing) {
        write_file(name, kOld);
        chmod(name.c_str(), 0666);
      }
      int ready[2], go[2];
      ASSERT_EQ(pipe(ready), 0);
      ASSERT_EQ(pipe(go), 0);
      char byte = 0;
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Root writes into any folder: the scene is written as nobody.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        SceneFile scene(unnamed);
        if (!scene.open(name)) _exit(2);
        scene.stream().write(std::string(100000, 'x'));
        if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(11);
        if (scene.commit()) _exit(3);
        if (scene.why() != "cannot write scene file '" + name + "': Permission denied") _exit(4);
        scene.discard();
        const std::string left = scene.left_behind();
        const std::string named_left = "cannot remove temporary file '" + dir.path() + "/.zerb-";
        if (unnamed ? !left.empty() : !left.starts_with(named_left)) _exit(5);
        if (!left.empty() && !left.ends_with("': Permission denied")) _exit(6);
        _exit(0);
      }
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      chmod(dir.path().c_str(), 0555);
      ASSERT_EQ(write(go[1], &byte, 1), 1);
      int status = 0;
      waitpid(pid, &status, 0);
      chmod(dir.path().c_str(), 0755);
      for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << what << ": status " << status;
      std::vector<std::string> entries = list_dir(dir.path());
      if (!unnamed) {
        ASSERT_FALSE(entries.empty()) << what;
        ASSERT_TRUE(entries[0].starts_with(".zerb-")) << what;
        struct stat st;
        ASSERT_EQ(stat(dir.file(entries[0]).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0) << what;
        entries.erase(entries.begin());
      }
      EXPECT_EQ(entries, replacing ? std::vector<std::string>{"scene.pov"}
                                   : std::vector<std::string>{})
          << what;
      if (replacing) {
        EXPECT_EQ(read_file(name), kOld) << what;
      }
    }
  }
}

TEST(SceneFile, WhyNamesTheFileAndTheReason) {
  TempDir dir;
  SceneFile scene;
  EXPECT_FALSE(scene.open(dir.file("missing/scene.pov")));
  EXPECT_EQ(scene.why(), "cannot open scene file '" + dir.file("missing/scene.pov") +
                             "': No such file or directory");
  SceneFile full;
  ASSERT_TRUE(full.open("/dev/full"));
  full.stream().write("text\n");
  EXPECT_FALSE(full.commit());
  EXPECT_EQ(full.why(), "cannot write scene file '/dev/full': No space left on device");
}

}  // namespace
}  // namespace zerb
