// Tells when the dot file changes under the run, and says so.
#ifndef ZERB_RUN_INPUT_WATCH_H_
#define ZERB_RUN_INPUT_WATCH_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "common/report.h"

namespace zerb {

// What the open dot file is; any write to it changes one of these.
struct FileState {
  bool regular = false;  // only a regular file is watched: a pipe's times move as it flows
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime = {};
  timespec ctime = {};
};

// The state of the file open as `fd`. Throws InputReadError when it cannot be had.
FileState state_of(int fd);
// True when the regular file open as `fd` is no longer as `before`.
bool changed_since(int fd, const FileState& before);

// Writes `before`, then "ZERB ERR: input file changed during the run" to the console,
// and a diagnostic on standard error: the line at file offset `offset` of the dot
// file `name` (as the file reads now), or the file as a whole for
// InputChanged::kNoLine. Throws RunExit{1}.
[[noreturn]] void report_changed(const RunReport& report, const std::string& name, int fd,
                                 uint64_t offset, std::string_view before);

}  // namespace zerb

#endif  // ZERB_RUN_INPUT_WATCH_H_
