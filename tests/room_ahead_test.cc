// Tests of the room allocated ahead of a growing file: taken only for a large file
// of the run's own written at its offset, and given back when its stream goes.
#include "common/room_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/out_stream.h"
#include "process_util.h"

namespace zerb {
namespace {

// Bytes the file system holds for the file open as `fd`.
uint64_t held(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

// True when the folder's file system allocates ahead of a file's end.
bool allocates_ahead(const testing::TempDir& dir) {
  const std::string probe = dir.file("probe");
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const bool ok = fd >= 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
  if (fd >= 0) close(fd);
  unlink(probe.c_str());
  return ok;
}

TEST(RoomAhead, TakenForALargeFileOfItsOwnAndGivenBack) {
  testing::TempDir dir;
  if (!allocates_ahead(dir)) GTEST_SKIP() << "the file system cannot allocate ahead";
  struct Case {
    const char* what;
    bool own;
    int flags;
    size_t size;
    bool room;
  };
  const Case cases[] = {
      {"a large file of its own", true, 0, 24 << 20, true},
      {"a small file of its own", true, 0, RoomAhead::kFrom / 2, false},
      {"a file that others may write too", false, 0, 24 << 20, false},
      {"a file opened to append", true, O_APPEND, 24 << 20, false},
  };
  const std::string chunk(100000, 'x');  // not a multiple of a block, nor of a page
  for (const Case& c : cases) {
    const std::string path = dir.file("out.bin");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | c.flags, 0644);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
      OutStream out(c.own ? own_file_target(fd) : file_target(fd), 1 << 16);
      while (expected.size() < c.size) {
        out.write(chunk);
        expected += chunk;
      }
      out.flush();
      ASSERT_FALSE(out.failed()) << c.what;
      // Room taken lies past the end; without it the file holds its last block at most.
      EXPECT_EQ(held(fd) > expected.size() + (1 << 20), c.room) << c.what << ": " << held(fd);
    }
    EXPECT_LT(held(fd), expected.size() + (1 << 20)) << c.what;
    close(fd);
    EXPECT_EQ(testing::read_file(path), expected) << c.what;
    unlink(path.c_str());
  }
}

}  // namespace
}  // namespace zerb
