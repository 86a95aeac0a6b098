// The dot file's state, compared as the run goes, and the message when it changed.
#include "run/input_watch.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/diagnostics.h"

namespace zerb {

namespace {

// Both parts must match, so two times within the same second still count as different when the
// file system records nanoseconds.
bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Tells the user which line of the dot file changed, as it reads now.
void diagnose_changed_line(const RunReport& report, const std::string& name, int fd,
                           uint64_t offset) {
  uint64_t line = 1;
  char buf[1 << 16];
  for (uint64_t at = 0; at < offset;) {
    const ssize_t n = pread(fd, buf, std::min<uint64_t>(sizeof buf, offset - at), off_t(at));
    // A failed read, or a file now shorter than `offset`, ends the count; the line number is then
    // the one reached so far.
    if (n <= 0) break;
    line += uint64_t(std::count(buf, buf + n, '\n'));
    at += uint64_t(n);
  }
  ssize_t n = pread(fd, buf, 200, off_t(offset));
  std::string_view text(buf, n > 0 ? size_t(n) : 0);
  // find() gives npos for a character that is absent, so the min picks whichever end comes first,
  // or keeps the whole text, at most 200 bytes.
  text = text.substr(0, std::min(text.find('\n'), text.find('\0')));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  diagnose_line(report, name, line, 1,
                "the file changed during the run; this line no longer passes the checks", text);
}

}  // namespace

FileState state_of(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) throw InputReadError{};
  return {S_ISREG(st.st_mode), st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool changed_since(int fd, const FileState& before) {
  if (!before.regular) return false;
  const FileState now = state_of(fd);
  return now.dev != before.dev || now.ino != before.ino || now.size != before.size ||
         !same_time(now.mtime, before.mtime) || !same_time(now.ctime, before.ctime);
}

void report_changed(const RunReport& report, const std::string& name, int fd, uint64_t offset,
                    std::string_view before) {
  report.console->write(before);
  report.console->write("ZERB ERR: input file changed during the run\n");
  if (offset == InputChanged::kNoLine) {
    diagnose(report, "dot file '" + name + "' changed during the run");
  } else {
    diagnose_changed_line(report, name, fd, offset);
  }
  throw RunExit{1};
}

}  // namespace zerb
