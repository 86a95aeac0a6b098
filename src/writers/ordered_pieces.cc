// Pieces formatted as tasks of one group and written out in their turn.
#include "writers/ordered_pieces.h"

namespace zerb {

OrderedPieces::OrderedPieces(OutStream& target, Work& work, size_t slots, size_t budget,
                             size_t room)
    : target_(target),
      work_(work),
      budget_(budget),
      group_({.slots = slots, .caller_runs = true},
             {.run = [this](size_t slot, int thread) { return format(slot, thread); },
              .retire = [this](size_t slot, int thread) { write_out(slot, thread); }}) {
  for (size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>(budget + room));
}

void OrderedPieces::finish(bool empty) {
  if (!empty) group_.submit();
  group_.finish();
}

bool OrderedPieces::format(size_t slot, int thread) {
  Slot& s = *slots_[slot];
  // The last core to read this text was the one that wrote it into the target.
  if (s.written_by != thread) s.text.sweep(s.text_written);
  s.done = work_.format(slot, s.text, budget_);
  return s.done;
}

void OrderedPieces::write_out(size_t slot, int thread) {
  Slot& s = *slots_[slot];
  for (;;) {
    target_.write_through(s.text.text());
    s.text_written = s.text.text().size();
    s.written_by = thread;
    s.text.clear();
    if (s.done) return;
    s.done = work_.format(slot, s.text, budget_);
  }
}

}  // namespace zerb
