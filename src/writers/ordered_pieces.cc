// Pieces formatted by whichever thread is free and written by whichever finds the
// next one's turn has come.
#include "writers/ordered_pieces.h"

#include "common/worker_thread.h"

namespace zerb {

OrderedPieces::OrderedPieces(OutStream& target, Work& work, size_t slots, size_t budget,
                             size_t room)
    : target_(target), work_(work), budget_(budget) {
  for (size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>(budget + room));
}

void OrderedPieces::start_helpers(int count) {
  try {
    helpers_.reserve(static_cast<size_t>(count));  // a thread once started is never dropped
    for (int i = 0; i < count; ++i) {
      helpers_.push_back(start_worker_thread([this] { helper_loop(); }));
    }
  } catch (...) {
    stop();
    throw;
  }
}

OrderedPieces::~OrderedPieces() { stop(); }

void OrderedPieces::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (WorkerThread& t : helpers_) t.join();
  helpers_.clear();
}

void OrderedPieces::queue_filled() {
  std::unique_lock<std::mutex> lock(mu_);
  ++filling_;
  queued_.notify_one();
  // The next slot to fill is free once the piece before it in its place is written.
  help_until(lock, [this] { return filling_ - written_ < slots_.size(); });
}

void OrderedPieces::finish(bool empty) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (!empty) {
      ++filling_;
      queued_.notify_one();
    }
    help_until(lock, [this] { return written_ == filling_; });
  }
  stop();
}

template <class Done>
void OrderedPieces::help_until(std::unique_lock<std::mutex>& lock, Done done) {
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (done()) return;
    if (!format_one(lock)) done_.wait(lock);
  }
}

bool OrderedPieces::format_one(std::unique_lock<std::mutex>& lock) {
  if (queued_from_ == filling_) return false;
  const size_t slot = static_cast<size_t>(queued_from_ % slots_.size());
  ++queued_from_;
  lock.unlock();
  std::exception_ptr failure;
  try {
    format(slot);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  if (failure && !failure_) failure_ = failure;
  formatted(slot, lock);
  return true;
}

void OrderedPieces::format(size_t slot) {
  Slot& s = *slots_[slot];
  // The last core to read this text was the one that wrote it into the target.
  if (s.written_by != std::this_thread::get_id()) s.text.sweep(s.text_written);
  s.done = work_.format(slot, s.text, budget_);
}

void OrderedPieces::formatted(size_t slot, std::unique_lock<std::mutex>& lock) {
  slots_[slot]->formatted = true;
  if (writing_) return;  // the thread writing takes this one too when its turn comes
  writing_ = true;
  while (!failure_ && written_ < filling_) {
    const size_t next = static_cast<size_t>(written_ % slots_.size());
    if (!slots_[next]->formatted) break;
    slots_[next]->formatted = false;
    lock.unlock();
    std::exception_ptr failure = write_out(next);
    lock.lock();
    if (failure) {
      if (!failure_) failure_ = failure;
      break;
    }
    ++written_;
    done_.notify_all();
  }
  writing_ = false;
  if (failure_) done_.notify_all();
}

std::exception_ptr OrderedPieces::write_out(size_t slot) {
  Slot& s = *slots_[slot];
  try {
    for (;;) {
      target_.write_through(s.text.text());
      s.text_written = s.text.text().size();
      s.written_by = std::this_thread::get_id();
      s.text.clear();
      if (s.done) return nullptr;
      s.done = work_.format(slot, s.text, budget_);
    }
  } catch (...) {
    return std::current_exception();
  }
}

void OrderedPieces::helper_loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || queued_from_ < filling_; });
    if (stopping_) return;
    format_one(lock);
  }
}

}  // namespace zerb
