// Tasks run by whichever thread is free and retired by whichever finds the next
// one's turn has come.
#include "common/task_group.h"

#include <new>
#include <system_error>
#include <utility>

namespace zerb {

TaskGroup::TaskGroup(const Plan& plan, Tasks tasks)
    : tasks_(std::move(tasks)),
      caller_runs_(plan.caller_runs),
      lanes_(plan.lanes),
      slots_(plan.slots) {}

TaskGroup::~TaskGroup() { stop(); }

int TaskGroup::start_threads(int count) {
  try {
    threads_.reserve(threads_.size() + static_cast<size_t>(count));  // a thread once started is kept
  } catch (const std::bad_alloc&) {
    return 0;
  }
  int started = 0;
  for (; started < count; ++started) {
    const int number = threads() + 1;
    try {
      threads_.push_back(start_worker_thread([this, number] { thread_loop(number); }));
    } catch (const std::system_error&) {
      break;  // fewer threads, or none
    }
  }
  return started;
}

void TaskGroup::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_.store(true, std::memory_order_relaxed);
  }
  work_.notify_all();
  done_.notify_all();
  for (WorkerThread& t : threads_) t.join();
  threads_.clear();
}

size_t TaskGroup::submit(size_t lane) {
  std::unique_lock<std::mutex> lock(mu_);
  Slot& s = slots_[filling()];
  s.state = State::kQueued;
  s.lane = lane == kIdlestLane ? idlest_lane() : lane;
  s.seq = submitted_++;
  // Else the thread that runs the lane's task before it goes on to it.
  const bool wake = lane_clear(s);
  // The next slot is free once the task before it in its place is retired.
  const auto next_free = [this] { return submitted_ - retired_ < slots_.size(); };
  if (next_free() && !failure_) {
    // Told outside the lock, the thread woken does not wait for it at once.
    lock.unlock();
    if (wake) work_.notify_one();
    return s.lane;
  }
  if (wake) work_.notify_one();
  const size_t chosen = s.lane;
  wait_until(lock, next_free);
  return chosen;
}

void TaskGroup::finish() {
  {
    std::unique_lock<std::mutex> lock(mu_);
    wait_until(lock, [this] { return retired_ == submitted_; });
  }
  stop();
}

size_t TaskGroup::idlest_lane() const {
  size_t best = 0, best_load = SIZE_MAX;
  for (size_t lane = 0; lane < lanes_; ++lane) {
    size_t load = 0;
    for (const Slot& s : slots_) {
      const bool undone =
          s.state == State::kQueued || s.state == State::kRunning || s.state == State::kShort;
      load += s.lane == lane && undone;
    }
    if (load < best_load) {
      best = lane;
      best_load = load;
    }
  }
  return best;
}

void TaskGroup::open_gate() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    gate_open_ = true;
  }
  done_.notify_all();
}

bool TaskGroup::wait_at_gate() {
  std::unique_lock<std::mutex> lock(mu_);
  done_.wait(lock, [this] { return gate_open_ || stopping_.load(std::memory_order_relaxed); });
  return gate_open_;
}

bool TaskGroup::lane_clear(const Slot& s) const {
  if (s.lane == kNoLane) return true;
  // A lane's tasks run one after another: an earlier one still running, left short
  // or failed holds back the rest.
  for (const Slot& t : slots_) {
    if (t.lane == s.lane && t.seq < s.seq && t.state != State::kFree && t.state != State::kRan) {
      return false;
    }
  }
  return true;
}

ptrdiff_t TaskGroup::runnable() const {
  if (failure_) return -1;
  ptrdiff_t found = -1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (s.state != State::kQueued) continue;
    if (found >= 0 && slots_[static_cast<size_t>(found)].seq < s.seq) continue;
    if (lane_clear(s)) found = static_cast<ptrdiff_t>(i);
  }
  return found;
}

void TaskGroup::run_one(std::unique_lock<std::mutex>& lock, size_t slot, int thread) {
  Slot& s = slots_[slot];
  s.state = State::kRunning;
  lock.unlock();
  bool done = false;
  std::exception_ptr fault;
  try {
    done = tasks_.run(slot, thread);
  } catch (...) {
    fault = std::current_exception();
  }
  lock.lock();
  s.fault = fault;
  s.state = fault ? State::kFaulted : done ? State::kRan : State::kShort;
  // This thread goes on to the next task unless it retires: then another does.
  if (!retiring_ && turn_has_come() && runnable() >= 0) work_.notify_one();
  retire_in_turn(lock, thread);
}

bool TaskGroup::turn_has_come() const {
  if (retired_ == submitted_) return false;
  const State state = slots_[static_cast<size_t>(retired_ % slots_.size())].state;
  return state == State::kRan || state == State::kShort || state == State::kFaulted;
}

void TaskGroup::retire_in_turn(std::unique_lock<std::mutex>& lock, int thread) {
  if (retiring_) return;  // the thread retiring takes this one too when its turn comes
  retiring_ = true;
  // Once stopped, nothing more is taken back.
  while (!failure_ && !stopping_.load(std::memory_order_relaxed)) {
    const size_t next = static_cast<size_t>(retired_ % slots_.size());
    Slot& s = slots_[next];
    if (!turn_has_come()) break;
    if (s.state == State::kFaulted) {
      failure_ = s.fault;
      break;
    }
    const bool was_short = s.state == State::kShort;
    lock.unlock();
    std::exception_ptr fault;
    try {
      tasks_.retire(next, thread);
    } catch (...) {
      fault = std::current_exception();
    }
    lock.lock();
    if (fault) {
      failure_ = fault;
      break;
    }
    s.state = State::kFree;
    ++retired_;
    // A lane it held back may go on.
    const bool wake = was_short && s.lane != kNoLane && runnable() >= 0;
    lock.unlock();
    if (wake) work_.notify_one();
    done_.notify_all();
    lock.lock();
  }
  retiring_ = false;
  if (failure_) done_.notify_all();
}

template <class Done>
void TaskGroup::wait_until(std::unique_lock<std::mutex>& lock, Done done) {
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (done()) return;
    if (caller_runs_ || threads_.empty()) {
      const ptrdiff_t slot = runnable();
      if (slot >= 0) {
        run_one(lock, static_cast<size_t>(slot), 0);
        continue;
      }
    }
    done_.wait(lock);
  }
}

void TaskGroup::thread_loop(int thread) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    ptrdiff_t slot = -1;
    work_.wait(lock, [&] {
      return stopping_.load(std::memory_order_relaxed) || (slot = runnable()) >= 0;
    });
    if (stopping_.load(std::memory_order_relaxed)) return;
    run_one(lock, static_cast<size_t>(slot), thread);
  }
}

}  // namespace zerb
