// Tests of how a change of the dot file under the run is seen and reported.
#include "run/input_watch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "process_util.h"

namespace zerb {
namespace {

using testing::TempDir;
using testing::write_file;

// The file is written anew for each case, so no change carries over to the next.
TEST(InputWatch, EveryWriteIsAChange) {
  TempDir dir;
  const std::string path = dir.file("dots.zrb");
  struct Case {
    const char* what;
    void (*change)(int fd);
    bool changed;
  };
  // Writing "0" over the first byte leaves the same 8 bytes, so neither size nor content tells
  // that case from "nothing". Offset 8 is the end of the file, which makes the third case an
  // append.
  const Case cases[] = {
      {"nothing", [](int) {}, false},
      {"the same bytes again", [](int fd) { ASSERT_EQ(pwrite(fd, "0", 1, 0), 1); }, true},
      {"appended", [](int fd) { ASSERT_EQ(pwrite(fd, "x", 1, 8), 1); }, true},
      {"truncated", [](int fd) { ASSERT_EQ(ftruncate(fd, 4), 0); }, true},
  };
  for (const Case& c : cases) {
    write_file(path, "0 0 0 1\n");
    // A later clock tick of the file system than the file's writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const FileState before = state_of(fd);
    c.change(fd);
    EXPECT_EQ(changed_since(fd, before), c.changed) << c.what;
    close(fd);
  }
}

TEST(InputWatch, ReportNamesTheLineAsTheFileReadsNow) {
  TempDir dir;
  const std::string path = dir.file("dots.zrb");
  write_file(path, "; comment\n0 0 0 1\r\n\nnan 1 2 3\r\n4 5 6 7\n");
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string out, err;
  OutStream console(&out), errors(&err);
  RunReport report;
  report.console = &console;
  report.errors = &errors;
  // Offset 20 is the start of the fourth line: the comment takes bytes 0 to 9, the dot with its
  // carriage return 10 to 18, and the blank line byte 19. The quoted line comes out without its
  // own carriage return.
  EXPECT_THROW(report_changed(report, "dots.zrb", fd, 20, "\n"), RunExit);
  console.flush();
  errors.flush();
  EXPECT_EQ(out, "\nZERB ERR: input file changed during the run\n");
  EXPECT_EQ(err, "dots.zrb:4:1: error: the file changed during the run; this line no longer "
                 "passes the checks\nnan 1 2 3\n^\n");
  // Only the error text is cleared and compared again. With kNoLine there is no line to quote, so
  // the message names just the file.
  err.clear();
  EXPECT_THROW(report_changed(report, "dots.zrb", fd, InputChanged::kNoLine, ""), RunExit);
  errors.flush();
  EXPECT_EQ(err, "zerb: dot file 'dots.zrb' changed during the run\n");
  close(fd);
}

}  // namespace
}  // namespace zerb
