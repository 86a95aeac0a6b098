// The places a stream's blocks go, one small class each.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/block_writer.h"
#include "common/out_stream.h"
#include "common/room_ahead.h"

namespace zerb {

void StreamTarget::take_file_from(int fd, uint64_t from, uint64_t size) {
  char block[1 << 16];
  for (uint64_t at = from; at < size;) {
    const ssize_t n = pread(fd, block, std::min<uint64_t>(sizeof block, size - at), off_t(at));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      failed_read(n < 0 ? errno : EIO);
      return;
    }
    take_through(std::string_view(block, size_t(n)));
    at += uint64_t(n);
  }
}

namespace {

class FdTarget : public StreamTarget {
 public:
  explicit FdTarget(int fd, bool hold_messages = false) : fd_(fd) {
    // A pipe or a terminal may be shared with another stream (a scene sent to
    // standard output), whose text must keep the order of the blocks' filling; a
    // regular file raises no signal, whichever thread writes.
    struct stat st;
    regular_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    holds_messages_ = hold_messages && regular_;
  }
  bool holds_messages() const override { return holds_messages_; }
  void take(std::unique_ptr<char[]>& block, size_t& /*cap*/, size_t len) override {
    write(block.get(), len);
  }
  void take_through(std::string_view text) override { write(text.data(), text.size()); }
  int error() const override { return error_; }
  bool takes_blocks_from_any_thread() const override { return regular_ && !in_turn_; }
  void write_in_turn() override { in_turn_ = true; }
  bool overwrite(uint64_t offset, std::string_view bytes) override {
    if (!regular_) return false;
    settle();
    for (size_t done = 0; done < bytes.size() && error() == 0;) {
      const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      done += size_t(n);
    }
    return true;
  }
  void take_file(int fd, uint64_t size) override {
    settle();
    // In the kernel where it can: the bytes need not pass through this process.
    loff_t from = 0;
    while (error() == 0 && uint64_t(from) < size) {
      const ssize_t n = copy_file_range(fd, &from, fd_, nullptr, size - uint64_t(from), 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;  // not between these files (another file system, an appending one)
    }
    if (error() != 0 || uint64_t(from) == size) return;
    take_file_from(fd, uint64_t(from), size);
  }
  void failed_read(int error) override {
    if (error_ == 0) error_ = error;
  }

 protected:
  void write(const char* p, size_t len) {
    if (error_ == 0) error_ = write_fully(fd_, p, len);
  }

  const int fd_;
  bool regular_ = false;
  bool in_turn_ = false;  // shares its file with another stream
  bool holds_messages_ = false;
  int error_ = 0;         // of the first write of its own that failed
};

// A thread writes each block while the next one is filled, started by the first
// full block.
class ThreadedFileTarget final : public FdTarget {
 public:
  // With `room_ahead`, the file is the run's alone, so its end is the run's to
  // allocate ahead of and to give back. Only the thread's writes take room: those in
  // turn come from threads that format as they write, which it did not speed up.
  explicit ThreadedFileTarget(int fd, bool room_ahead = false)
      : FdTarget(fd), room_(room_ahead ? std::make_unique<RoomAhead>(fd) : nullptr) {}
  void take(std::unique_ptr<char[]>& block, size_t& cap, size_t len) override {
    if (writer_ == nullptr && !in_turn_) {
      try {
        writer_ = std::make_unique<BlockWriter>(fd_, cap, room_.get());
      } catch (...) {
        in_turn_ = true;  // no thread to be had: written in turn, as before
      }
    }
    if (writer_ == nullptr) return write(block.get(), len);
    TextBlock empty = writer_->hand_over(TextBlock{std::move(block), cap, len});
    block = std::move(empty.data);
    cap = empty.cap;
  }
  void take_through(std::string_view text) override {
    settle();
    if (error() == 0) write(text.data(), text.size());
  }
  void settle() override {
    if (writer_ != nullptr) writer_->wait_idle();
  }
  int error() const override {
    if (error_ != 0) return error_;
    return writer_ != nullptr ? writer_->error() : 0;
  }
  void write_in_turn() override {
    settle();
    if (writer_ != nullptr && error_ == 0) error_ = writer_->error();
    writer_.reset();
    in_turn_ = true;
  }
  bool swaps_blocks() const override { return writer_ != nullptr; }

 private:
  const std::unique_ptr<RoomAhead> room_;  // outlives the writer
  std::unique_ptr<BlockWriter> writer_;
};

class StringTarget final : public StreamTarget {
 public:
  explicit StringTarget(std::string* text) : text_(text), start_(text->size()) {}
  void take(std::unique_ptr<char[]>& block, size_t& /*cap*/, size_t len) override {
    text_->append(block.get(), len);
  }
  void take_through(std::string_view text) override { text_->append(text); }
  bool overwrite(uint64_t offset, std::string_view bytes) override {
    text_->replace(start_ + size_t(offset), bytes.size(), bytes);
    return true;
  }
  bool takes_blocks_from_any_thread() const override { return true; }

 private:
  std::string* text_;
  const size_t start_;  // where the stream's text begins in *text_
};

class GatedTarget final : public StreamTarget {
 public:
  GatedTarget(OutStream& next, std::function<void()> before_each)
      : next_(next), before_each_(std::move(before_each)) {}
  void take(std::unique_ptr<char[]>& block, size_t& /*cap*/, size_t len) override {
    take_through(std::string_view(block.get(), len));
  }
  void take_through(std::string_view text) override {
    before_each_();
    next_.write(text);
  }

 private:
  OutStream& next_;
  std::function<void()> before_each_;
};

class NullTarget final : public StreamTarget {
 public:
  void take(std::unique_ptr<char[]>&, size_t&, size_t) override {}
  void take_through(std::string_view) override {}
  bool takes_blocks_from_any_thread() const override { return true; }
};

}  // namespace

std::unique_ptr<StreamTarget> fd_target(int fd) { return std::make_unique<FdTarget>(fd); }

std::unique_ptr<StreamTarget> message_target(int fd, bool hold) {
  return std::make_unique<FdTarget>(fd, hold);
}

namespace {

std::unique_ptr<StreamTarget> file_target(int fd, bool room_ahead) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    return std::make_unique<ThreadedFileTarget>(fd, room_ahead);
  }
  return std::make_unique<FdTarget>(fd);
}

}  // namespace

std::unique_ptr<StreamTarget> file_target(int fd) { return file_target(fd, false); }

std::unique_ptr<StreamTarget> own_file_target(int fd) { return file_target(fd, true); }

std::unique_ptr<StreamTarget> string_target(std::string* text) {
  return std::make_unique<StringTarget>(text);
}

std::unique_ptr<StreamTarget> gated_target(OutStream& next, std::function<void()> before_each) {
  return std::make_unique<GatedTarget>(next, std::move(before_each));
}

std::unique_ptr<StreamTarget> null_target() { return std::make_unique<NullTarget>(); }

}  // namespace zerb
