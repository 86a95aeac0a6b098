// Opening the dot file, and the copy of one that can be read only once.
#include "run/dot_input.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "common/block_writer.h"  // write_fully
#include "common/temp_file.h"

namespace zerb {

namespace {

// The copy is read in blocks of this size: memory stays small whatever comes.
constexpr size_t kCopyBlock = size_t{1} << 18;

}  // namespace

int open_dot_file(const std::string& name) {
  if (name == "-") return STDIN_FILENO;
  return open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

int readable_twice(int fd, CopyFault& fault, int& error, std::string& folder) {
  fault = CopyFault::kNone;
  struct stat st;
  // A folder is read as it is, so that the read reports what is wrong.
  if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode)) &&
      lseek(fd, 0, SEEK_CUR) == 0) {
    return fd;
  }
  folder = temporary_folder();
  const int copy = unnamed_file(folder);
  if (copy < 0) {
    fault = CopyFault::kTemporary;
    error = errno;
    return -1;
  }
  std::unique_ptr<char[]> block(new char[kCopyBlock]);
  for (;;) {
    const ssize_t n = read(fd, block.get(), kCopyBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fault = CopyFault::kRead;
      error = errno;
    } else if (n == 0) {
      if (lseek(copy, 0, SEEK_SET) == 0) return copy;
      fault = CopyFault::kTemporary;
      error = errno;
    } else {
      error = write_fully(copy, block.get(), static_cast<size_t>(n));
      if (error == 0) continue;
      fault = CopyFault::kTemporary;
    }
    close(copy);
    return -1;
  }
}

}  // namespace zerb
