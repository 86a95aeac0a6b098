// Allocating a file's blocks ahead of its writes, and giving back what is left.
#include "common/room_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>

namespace zerb {

RoomAhead::RoomAhead(int fd) : fd_(fd) {
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  on_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0;
}

RoomAhead::~RoomAhead() {
  if (!taken_) return;
  // The same size: ext4 and the like then free the blocks past the end. A file
  // that keeps them still holds exactly its bytes.
  struct stat st;
  if (fstat(fd_, &st) == 0) (void)ftruncate(fd_, st.st_size);
}

void RoomAhead::before_write(size_t len) {
  if (!on_) return;
  const off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0) {
    on_ = false;
    return;
  }
  const uint64_t end = static_cast<uint64_t>(at) + len;
  if (end < kFrom || end <= room_end_) return;
  const uint64_t from = std::max(static_cast<uint64_t>(at), room_end_);
  const uint64_t to = end + std::min(end, kMostAhead);
  // Near a full disk the room could starve another file of the run (a spool in
  // the same file system): there, as where it cannot be had, the writes reserve
  // their own blocks from now on.
  struct statfs fs;
  on_ = fstatfs(fd_, &fs) == 0 &&
        static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_bsize) >=
            kFreeTimes * (to - from);
  if (!on_) return;
  // Keeping the size: no file size limit is crossed, and a run that ends early
  // leaves no length of zeros.
  on_ = fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from)) == 0;
  taken_ = true;  // a failure may have allocated part of it
  room_end_ = to;
}

}  // namespace zerb
