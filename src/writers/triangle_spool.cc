// Reading a triangle spool back.
#include "writers/triangle_spool.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include "common/temp_file.h"

namespace zerb {

// Fills the buffer with as many positional reads as it takes, since pread may return less than
// asked; "done" moves the file offset and the buffer position together.
void TriangleSpool::read(uint64_t from, char* buffer, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = pread(spool_.fd(), buffer + done, size - done, off_t(from + done));
    if (n < 0 && errno == EINTR) continue;
    // At the end of the file pread returns 0 without setting errno, so EIO is reported.
    if (n <= 0) {
      throw std::system_error(n < 0 ? errno : EIO, std::generic_category(),
                              "cannot read a temporary file in folder '" + temporary_folder() +
                                  "'");
    }
    done += size_t(n);
  }
}

uint64_t TriangleSpool::settle() { return spool_.settle(); }

void TriangleSpool::cut_short() {
  throw std::logic_error("a triangle spool holds fewer triangles than it counted");
}

}  // namespace zerb
