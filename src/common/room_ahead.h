// Disk room allocated ahead of a growing file's end, so that its writes find their
// blocks in place rather than reserve them a page at a time (a third of the cost
// of a large write on ext4).
#ifndef ZERB_COMMON_ROOM_AHEAD_H_
#define ZERB_COMMON_ROOM_AHEAD_H_

#include <cstddef>
#include <cstdint>

namespace zerb {

class RoomAhead {
 public:
  // The file must reach this size before any room is taken: small files are
  // written as they always were.
  static constexpr uint64_t kFrom = uint64_t{1} << 20;
  // Room is taken as far ahead as the file is long, up to this much at a time.
  static constexpr uint64_t kMostAhead = uint64_t{64} << 20;
  // Room is taken only while the file system has this many times it free.
  static constexpr uint64_t kFreeTimes = 8;

  // For the file open as `fd`. Anything but a regular file written at its offset
  // (a pipe, a device, a file opened to append) is left alone.
  explicit RoomAhead(int fd);
  RoomAhead(const RoomAhead&) = delete;
  RoomAhead& operator=(const RoomAhead&) = delete;
  // Gives back what lies past the file's end.
  ~RoomAhead();

  // Called before `len` bytes are written at the file's offset, by one thread at
  // a time. A file system that cannot allocate ahead, or has too little room free,
  // stops it for good: the writes then reserve their blocks themselves.
  void before_write(size_t len);

 private:
  const int fd_;
  bool on_ = false;
  bool taken_ = false;  // some room was allocated that may lie past the end
  uint64_t room_end_ = 0;
};

}  // namespace zerb

#endif  // ZERB_COMMON_ROOM_AHEAD_H_
