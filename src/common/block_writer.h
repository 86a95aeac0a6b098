// A thread that writes filled blocks to a file descriptor while the next one is filled.
#ifndef ZERB_COMMON_BLOCK_WRITER_H_
#define ZERB_COMMON_BLOCK_WRITER_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "common/worker_thread.h"

namespace zerb {

class RoomAhead;

// Writes all `len` bytes at `p` to `fd`, retrying short and interrupted writes;
// 0, or the system's error number of the write that failed. A pipe whose reader
// went away also raises SIGPIPE on the process, from whichever thread wrote.
int write_fully(int fd, const char* p, size_t len);

// One block of text: `len` bytes used of `cap`.
struct TextBlock {
  std::unique_ptr<char[]> data;
  size_t cap = 0;
  size_t len = 0;
};

class BlockWriter {
 public:
  // The blocks a stream can have in flight besides the one it fills.
  static constexpr size_t kSpareBlocks = 2;

  // Starts the thread with kSpareBlocks blocks of `block_size` bytes to hand out;
  // throws (std::system_error, std::bad_alloc) when either cannot be had. `room`,
  // when given, is told of each write and outlives the writer.
  BlockWriter(int fd, size_t block_size, RoomAhead* room = nullptr);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  // Writes what was handed over, then ends the thread.
  ~BlockWriter();

  // Queues `full` for writing and returns an empty block, waiting for one when
  // every spare block is still queued.
  TextBlock hand_over(TextBlock full);
  // Waits until everything handed over has been written (or given up on).
  void wait_idle();
  // True once a write has failed; blocks handed over after that are dropped.
  bool failed() const { return error() != 0; }
  // The system's error number of the failed write, or 0.
  int error() const { return error_.load(std::memory_order_acquire); }

 private:
  static constexpr size_t kSlots = kSpareBlocks + 1;

  void run();

  const int fd_;
  RoomAhead* const room_;
  std::mutex mu_;
  std::condition_variable work_;  // the thread waits here for a block or the end
  std::condition_variable done_;  // the stream waits here for a spare block
  TextBlock queue_[kSlots];       // blocks to write, oldest at head_
  size_t head_ = 0;
  size_t queued_ = 0;
  TextBlock spares_[kSlots];      // written blocks, ready to be filled again
  size_t spare_count_ = 0;
  bool writing_ = false;          // the thread holds a block outside the queue
  bool stopping_ = false;
  std::atomic<int> error_{0};     // of the write that failed
  WorkerThread thread_;           // last: starts once the rest is in place
};

}  // namespace zerb

#endif  // ZERB_COMMON_BLOCK_WRITER_H_
