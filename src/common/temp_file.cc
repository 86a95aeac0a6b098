// Unnamed temporary files, or named ones removed at once where a file system has
// none.
#include "common/temp_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace zerb {

std::string temporary_folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// An unnamed file in `folder`, open for reading and writing; -1 with errno set.
int unnamed_file(const std::string& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Where the file system has no unnamed files: a named one, unlinked at once,
  // with no signal taken between the two.
  std::string name = folder + "/zerb-XXXXXX";
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  fd = mkostemp(name.data(), O_CLOEXEC);
  const int error = errno;
  if (fd >= 0) unlink(name.c_str());
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return fd;
}

}  // namespace zerb
