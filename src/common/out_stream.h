// A buffered text sink: one buffer that appends inline, and a small target object
// for each place its blocks go (a file descriptor, a writing thread, a string,
// another stream that lets them through, nowhere).
#ifndef ZERB_COMMON_OUT_STREAM_H_
#define ZERB_COMMON_OUT_STREAM_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zerb {

// Where a stream's blocks go.
class StreamTarget {
 public:
  virtual ~StreamTarget() = default;
  // Takes the first `len` bytes of `block`, `cap` bytes long; may swap the block
  // for an empty one, and `cap` for its size.
  virtual void take(std::unique_ptr<char[]>& block, size_t& cap, size_t len) = 0;
  // Takes `text` straight, after everything taken before it.
  virtual void take_through(std::string_view text) = 0;
  // Returns once everything taken is where it goes.
  virtual void settle() {}
  // The system's error number of the first write that failed, or 0.
  virtual int error() const { return 0; }
  // True when a block may come from any thread: no write raises a signal that
  // belongs to the thread, and none needs the order of another stream's.
  virtual bool takes_blocks_from_any_thread() const { return false; }
  // From now on every block is written by the thread that hands it over.
  virtual void write_in_turn() {}
  // True when a full buffer lands in an empty one of the same size (the blocks
  // went to another core: their cache lines are better claimed back at once).
  virtual bool swaps_blocks() const { return false; }
  // Writes `bytes` over what was taken at `offset`; false when the target cannot go
  // back (a pipe, a terminal).
  virtual bool overwrite(uint64_t /*offset*/, std::string_view /*bytes*/) { return false; }
  // Takes the first `size` bytes of the file open as `fd`, read by offset.
  virtual void take_file(int fd, uint64_t size) { take_file_from(fd, 0, size); }
  // A read of such a file failed with the system's error `error`.
  virtual void failed_read(int /*error*/) {}
  // True when a message may wait in the stream's buffer after it is complete.
  virtual bool holds_messages() const { return false; }
  // Takes the bytes of the file open as `fd` from offset `from` up to `size`,
  // through take_through().
  void take_file_from(int fd, uint64_t from, uint64_t size);
};

// A file descriptor the stream does not own, written in turn by the thread that
// hands each block over.
std::unique_ptr<StreamTarget> fd_target(int fd);
// The same, but into a regular file a thread writes each block while the next one
// is filled, once the first block is full; anything else is written in turn.
std::unique_ptr<StreamTarget> file_target(int fd);
// The same for a regular file of the run's own, which no other process writes:
// disk room is allocated ahead of its end as it grows, and what is left of it is
// given back when the target is destroyed, which must be before the file is closed.
std::unique_ptr<StreamTarget> own_file_target(int fd);
// Messages (diagnostics) for `fd`, which the stream does not own, written in turn.
// With `hold`, and `fd` a regular file, a complete message waits in the buffer
// until it fills or the stream is flushed: a write for each message cost more than
// the message, and nobody needs to read the file line by line as it grows.
std::unique_ptr<StreamTarget> message_target(int fd, bool hold);
// Everything appended to *text, which outlives the target.
std::unique_ptr<StreamTarget> string_target(std::string* text);
// Blocks passed on to `next` (which outlives the target), each once `before_each`
// has returned; an exception from `before_each` drops the block.
std::unique_ptr<StreamTarget> gated_target(class OutStream& next,
                                           std::function<void()> before_each);
// Nowhere: everything is dropped.
std::unique_ptr<StreamTarget> null_target();

// Selects the stream that keeps its text in its own buffer.
struct InMemory {};

class OutStream {
 public:
  // Hands its blocks of `capacity` bytes to `target`.
  OutStream(std::unique_ptr<StreamTarget> target, size_t capacity);
  // Collects everything written into *text (flushed as it goes). The text is
  // complete after flush(): the destructor's own flush cannot report a string that
  // failed to grow, and drops that block.
  explicit OutStream(std::string* text, size_t capacity = 1 << 16)
      : OutStream(string_target(text), capacity) {}
  // Keeps everything written in a buffer that grows as needed, read by text().
  OutStream(InMemory, size_t capacity);
  // Writes to a file descriptor it does not own, in blocks of `capacity` bytes.
  explicit OutStream(int fd, size_t capacity = 1 << 20) : OutStream(fd_target(fd), capacity) {}
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;
  ~OutStream();

  void put(char c) {
    if (len_ == cap_) hand_over();
    buf_[len_++] = c;
  }
  void write(std::string_view s) {
    if (s.size() > cap_ - len_) {
      write_slow(s);
      return;
    }
    std::memcpy(buf_.get() + len_, s.data(), s.size());
    len_ += s.size();
  }
  // Writes the first `n` bytes of `text`. With room for all of it, the whole array
  // is copied: a copy of fixed size is a few vector moves, not a call.
  template <size_t N>
  void write_prefix(const char (&text)[N], size_t n) {
    if (cap_ - len_ < N) {
      write_slow(std::string_view(text, n));
      return;
    }
    std::memcpy(buf_.get() + len_, text, N);
    len_ += n;
  }
  // Writes `n` blanks.
  void blanks(size_t n) {
    // Indents are short: one fixed copy of kBlankRun blanks, of which n are kept.
    if (n <= kBlankRun && cap_ - len_ >= kBlankRun) {
      std::memset(buf_.get() + len_, ' ', kBlankRun);
      len_ += n;
      return;
    }
    blanks_slow(n);
  }
  // Writes an integer in decimal.
  void integer(int64_t v);

  // Room for `n` more bytes, written at the pointer returned and kept by
  // commit(n); lets a writer format in place.
  char* reserve(size_t n) {
    if (n > cap_ - len_) make_room(n);
    return buf_.get() + len_;
  }
  void commit(size_t n) { len_ += n; }

  // Hands everything buffered to the target and returns once it is written.
  void flush();
  // A message is complete: flushed, unless the target holds messages.
  void end_message() {
    if (target_ == nullptr || !target_->holds_messages()) flush();
  }
  // Writes `block` after everything written before it, without copying it into
  // the buffer. One thread at a time may write, whichever it is.
  void write_through(std::string_view block);
  // True when a block may come from any thread (see StreamTarget).
  bool takes_blocks_from_any_thread() const {
    return target_ != nullptr && target_->takes_blocks_from_any_thread();
  }
  // From now on every block is written by the thread that fills it, when it fills:
  // for a file that another stream writes too, so that the two keep one order.
  void write_in_turn();
  // Writes `bytes` over what the stream took at `offset` (below size()), after
  // flushing; false when its target cannot go back.
  bool overwrite(uint64_t offset, std::string_view bytes);
  // Writes the first `size` bytes of the file open as `fd` after everything written
  // before them.
  void write_file(int fd, uint64_t size);
  // Writes the first `len` bytes of `block`, `cap` bytes long, after everything
  // written before them, handing the block itself to the target: a target that
  // swaps blocks gives back an empty one in its place, and `cap` its size.
  void write_block(std::unique_ptr<char[]>& block, size_t& cap, size_t len);

  // Bytes written to the stream so far.
  uint64_t size() const { return passed_ + len_; }
  // The next `n` bytes written are the last `n` written (at most size()) once more,
  // from work done again in another way after it failed part way: they count
  // again, but what the target took of them is not given to it again.
  void repeat_last(uint64_t n);

  // The text of an in-memory stream, and starting it again empty.
  std::string_view text() const { return {buf_.get(), len_}; }
  void clear() { len_ = 0; }
  // Overwrites up to `n` bytes of the unused buffer once. After another core has
  // read the buffer, its cache lines are claimed back in one sweep, not one stalled
  // store at a time.
  void sweep(size_t n) { std::memset(buf_.get() + len_, 0, std::min(n, cap_ - len_)); }
  // True once any write to the target has failed; up to date after flush().
  bool failed() const { return error() != 0; }
  // The system's error number of the first failed write.
  int error() const { return target_ != nullptr ? target_->error() : 0; }

 private:
  // Hands a full buffer on and starts an empty one; an in-memory buffer grows.
  void hand_over();
  // Of `len` bytes about to be passed on, how many the target has already.
  size_t taken_already(size_t len);
  // Drops from the `len` bytes at `data`, about to be passed on, those the target
  // has already.
  void drop_taken(char* data, size_t& len);
  void write_slow(std::string_view s);
  void blanks_slow(size_t n);
  void make_room(size_t n);
  // Makes the in-memory buffer hold at least `n` bytes, keeping its text.
  void grow(size_t n);

  static constexpr size_t kBlankRun = 64;  // covers the progress text's wipes too

  std::unique_ptr<char[]> buf_;
  size_t len_ = 0;
  uint64_t passed_ = 0;  // bytes passed on from the buffer, or written through
  uint64_t repeated_ = 0;  // bytes to come that the target has already (repeat_last)
  size_t cap_;
  std::unique_ptr<StreamTarget> target_;  // none: the buffer is the text
};

}  // namespace zerb

#endif  // ZERB_COMMON_OUT_STREAM_H_
