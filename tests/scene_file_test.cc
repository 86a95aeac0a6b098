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
