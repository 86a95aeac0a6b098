// Pieces of text formatted on several cores and written into one stream in the
// order they were made.
#ifndef ZERB_WRITERS_ORDERED_PIECES_H_
#define ZERB_WRITERS_ORDERED_PIECES_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "common/out_stream.h"
#include "common/task_group.h"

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

  // The stream the work of `slot` is formatted into.
  OutStream& text_of(size_t slot) { return slots_[slot]->text; }
  // Starts up to `count` threads that format beside the caller's; how many started.
  int start_helpers(int count) { return group_.start_threads(count); }

  // The slot the caller fills now.
  size_t filling() const { return group_.filling(); }
  // The slot being filled is complete: queues it, and returns once the next slot is
  // free, formatting queued pieces meanwhile. Rethrows what a thread failed with.
  void queue_filled() { group_.submit(); }
  // Queues the slot being filled, unless it is `empty`, and returns once every
  // piece is in the target; rethrows what a thread failed with.
  void finish(bool empty);

 private:
  // Formatted on different cores at once: each has cache lines of its own.
  struct alignas(64) Slot {
    OutStream text;
    bool done = false;         // its work is formatted
    size_t text_written = 0;   // the size of its last text
    int written_by = -1;       // the thread that wrote it into the target
    explicit Slot(size_t capacity) : text(InMemory{}, capacity) {}
  };

  bool format(size_t slot, int thread);
  // Writes the slot's text into the target, then formats and writes in turn the
  // work its budget left out.
  void write_out(size_t slot, int thread);

  OutStream& target_;
  Work& work_;
  const size_t budget_;
  std::vector<std::unique_ptr<Slot>> slots_;
  TaskGroup group_;  // last: its threads use the rest
};

}  // namespace zerb

#endif  // ZERB_WRITERS_ORDERED_PIECES_H_
