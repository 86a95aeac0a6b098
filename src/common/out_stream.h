// A buffered text sink: the scene file, the console, or a string in tests.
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

class BlockWriter;

// Selects the stream that keeps its text in its own buffer.
struct InMemory {};

class OutStream {
 public:
  // Collects everything written into *target (flushed as it goes).
  explicit OutStream(std::string* target, size_t capacity = 1 << 16);
  // Keeps everything written in a buffer that grows as needed, read by text().
  OutStream(InMemory, size_t capacity);
  // Passes its blocks on to `next` (which outlives it), each once `before_each`
  // has returned; an exception from `before_each` drops the block.
  OutStream(OutStream& next, std::function<void()> before_each, size_t capacity);
  // Writes to a file descriptor it does not own, in blocks of `capacity` bytes.
  // Into a regular file, once the first block is full, a thread writes each
  // block while the next one is filled.
  explicit OutStream(int fd, size_t capacity = 1 << 20);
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
  // Writes `block` after everything written before it, without copying it into
  // the buffer. One thread at a time may write, whichever it is.
  void write_through(std::string_view block);
  // True when a block may come from any thread: the target is a regular file or
  // a string, where no write raises a signal that belongs to the thread.
  bool takes_blocks_from_any_thread() const { return may_overlap_ || target_ != nullptr; }
  // From now on every block is written by the thread that fills it, when it fills:
  // for a file that another stream writes too, so that the two keep one order.
  void write_in_turn();

  // Bytes written to the stream so far.
  uint64_t size() const { return passed_ + len_; }

  // The text of an in-memory stream, and starting it again empty.
  std::string_view text() const { return {buf_.get(), len_}; }
  void clear() { len_ = 0; }
  // Overwrites up to `n` bytes of the unused buffer once. After another core has
  // read the buffer, its cache lines are claimed back in one sweep, not one stalled
  // store at a time.
  void sweep(size_t n) { std::memset(buf_.get() + len_, 0, std::min(n, cap_ - len_)); }
  // True once any write to the file descriptor has failed; up to date after flush().
  bool failed() const;
  // The system's error number of the first failed write.
  int error() const;

 private:
  // Hands a full buffer on and starts an empty one; the first full block of a
  // regular file starts the writing thread.
  void hand_over();
  // Hands the buffer on to the target, the thread, or write().
  void pass_on();
  void write_slow(std::string_view s);
  void blanks_slow(size_t n);
  void make_room(size_t n);
  // Makes the in-memory buffer hold at least `n` bytes, keeping its text.
  void grow(size_t n);

  static constexpr size_t kBlankRun = 64;  // covers the progress text's wipes too

  std::unique_ptr<char[]> buf_;
  size_t len_ = 0;
  uint64_t passed_ = 0;  // bytes passed on from the buffer, or written through
  size_t cap_;
  int fd_ = -1;
  std::string* target_ = nullptr;
  OutStream* next_ = nullptr;
  std::function<void()> before_each_;    // of the blocks passed to next_
  bool in_memory_ = false;               // the buffer is the target
  int error_ = 0;                        // of the first write of our own that failed
  bool may_overlap_ = false;             // the fd is a regular file
  std::unique_ptr<BlockWriter> writer_;  // the writing thread, once started
};

}  // namespace zerb

#endif  // ZERB_COMMON_OUT_STREAM_H_
