// Pieces of text formatted on several cores and written into one stream in the
// order they were made.
#ifndef ZERB_WRITERS_ORDERED_PIECES_H_
#define ZERB_WRITERS_ORDERED_PIECES_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/out_stream.h"
#include "common/worker_thread.h"

namespace zerb {

class OrderedPieces {
 public:
  // The work of the pieces, which the caller keeps in as many slots as there are
  // pieces in flight.
  class Work {
   public:
    virtual ~Work() = default;
    // Formats more of the work in `slot` into `text`, stopping once `text` holds
    // `budget` bytes (the text of one more unit of work may cross it) or the work
    // is done; true when it is done. May run on any of the threads.
    virtual bool format(size_t slot, OutStream& text, size_t budget) = 0;
  };

  // `slots` pieces in flight, each piece's text `budget` bytes (and `room` more for
  // the unit that crosses it) before the rest waits for the piece's turn: no buffer
  // grows. Throws std::bad_alloc when its memory cannot be had.
  OrderedPieces(OutStream& target, Work& work, size_t slots, size_t budget, size_t room);
  OrderedPieces(const OrderedPieces&) = delete;
  OrderedPieces& operator=(const OrderedPieces&) = delete;
  // Ends the threads; pieces not yet in the target are dropped.
  ~OrderedPieces();

  // The stream the work of `slot` is formatted into.
  OutStream& text_of(size_t slot) { return slots_[slot]->text; }
  // Starts `count` threads that format beside the caller's. Throws std::bad_alloc or
  // std::system_error when they cannot be had.
  void start_helpers(int count);

  // The slot the caller fills now.
  size_t filling() const { return static_cast<size_t>(filling_ % slots_.size()); }
  // The slot being filled is complete: queues it, and returns once the next slot is
  // free, formatting queued pieces meanwhile. Rethrows what a thread failed with.
  void queue_filled();
  // Queues the slot being filled, unless it is `empty`, and returns once every
  // piece is in the target; rethrows what a thread failed with.
  void finish(bool empty);

 private:
  // Formatted on different cores at once: each has cache lines of its own.
  struct alignas(64) Slot {
    OutStream text;
    bool done = false;          // its work is formatted
    bool formatted = false;     // its text waits for its turn
    size_t text_written = 0;    // the size of its last text
    std::thread::id written_by;  // the thread that wrote it into the target
    explicit Slot(size_t capacity) : text(InMemory{}, capacity) {}
  };

  // Formats the oldest queued piece; false when none is queued. Needs `lock` held.
  bool format_one(std::unique_lock<std::mutex>& lock);
  // Formats the slot's work up to its budget.
  void format(size_t slot);
  // Marks `slot` formatted and writes every piece whose turn has come.
  void formatted(size_t slot, std::unique_lock<std::mutex>& lock);
  // Writes the slot's text into the target, then formats and writes in turn the
  // work its budget left out; returns what that failed with.
  std::exception_ptr write_out(size_t slot);
  // Formats queued pieces, or waits, until `done` holds; rethrows a failure.
  template <class Done>
  void help_until(std::unique_lock<std::mutex>& lock, Done done);
  void helper_loop();
  void stop();

  OutStream& target_;
  Work& work_;
  const size_t budget_;
  std::vector<std::unique_ptr<Slot>> slots_;
  uint64_t filling_ = 0;      // the piece the caller fills, counted from the first
  std::mutex mu_;
  std::condition_variable queued_;  // helpers wait here for a queued piece or the end
  std::condition_variable done_;    // the caller waits here for a piece to be written
  uint64_t queued_from_ = 0;  // oldest piece not yet taken for formatting
  uint64_t written_ = 0;      // pieces in the target, counted from the first
  bool writing_ = false;      // a thread is writing pieces into the target
  bool stopping_ = false;
  std::exception_ptr failure_;  // what a thread failed with
  std::vector<WorkerThread> helpers_;
};

}  // namespace zerb

#endif  // ZERB_WRITERS_ORDERED_PIECES_H_
