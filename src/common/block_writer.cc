// Writing blocks on a thread of their own.
#include "common/block_writer.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>  // write, getpid

#include "common/room_ahead.h"
#include "common/worker_thread.h"

namespace zerb {

int write_fully(int fd, const char* p, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) {
      // The reader went away: the run ends by the signal, whichever thread wrote.
      // A worker thread blocks it, so it is sent on to the process.
      kill(getpid(), SIGPIPE);
      return EPIPE;
    }
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;  // a write that takes nothing will never take the rest
    p += n;
    len -= static_cast<size_t>(n);
  }
  return 0;
}

BlockWriter::BlockWriter(int fd, size_t block_size, RoomAhead* room) : fd_(fd), room_(room) {
  for (; spare_count_ < kSpareBlocks; ++spare_count_) {
    spares_[spare_count_] = TextBlock{std::unique_ptr<char[]>(new char[block_size]), block_size, 0};
  }
  thread_ = start_worker_thread([this] { run(); });
}

BlockWriter::~BlockWriter() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

TextBlock BlockWriter::hand_over(TextBlock full) {
  std::unique_lock<std::mutex> lock(mu_);
  // Taken before queuing, so that the queue never needs more than kSlots places.
  done_.wait(lock, [this] { return spare_count_ > 0; });
  TextBlock empty = std::move(spares_[--spare_count_]);
  queue_[(head_ + queued_) % kSlots] = std::move(full);
  ++queued_;
  lock.unlock();
  work_.notify_one();
  empty.len = 0;
  return empty;
}

void BlockWriter::wait_idle() {
  std::unique_lock<std::mutex> lock(mu_);
  done_.wait(lock, [this] { return queued_ == 0 && !writing_; });
}

void BlockWriter::run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_.wait(lock, [this] { return queued_ > 0 || stopping_; });
    if (queued_ == 0) return;
    TextBlock block = std::move(queue_[head_]);
    head_ = (head_ + 1) % kSlots;
    --queued_;
    writing_ = true;
    lock.unlock();
    if (!failed()) {
      if (room_ != nullptr) room_->before_write(block.len);
      const int error = write_fully(fd_, block.data.get(), block.len);
      if (error != 0) error_.store(error, std::memory_order_release);
    }
    lock.lock();
    writing_ = false;
    spares_[spare_count_++] = std::move(block);
    done_.notify_all();
  }
}

}  // namespace zerb
