// Tasks run by whichever thread is free and retired by whichever finds the next
// one's turn has come.
#include "common/task_group.h"

#include <new>
#include <system_error>
#include <utility>

namespace zerb {

TaskGroup::TaskGroup(const Plan& plan, Tasks tasks)
    : tasks_(std::move(tasks)), caller_runs_(plan.caller_runs), slots_(plan.slots) {}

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

void TaskGroup::submit(size_t lane) {
  std::unique_lock<std::mutex> lock(mu_);
  Slot& s = slots_[filling()];
  s.state = State::kQueued;
  s.lane = lane;
  s.seq = submitted_++;
  work_.notify_one();
  // The next slot is free once the task before it in its place is retired.
  wait_until(lock, [this] { return submitted_ - retired_ < slots_.size(); });
}

void TaskGroup::finish() {
  {
    std::unique_lock<std::mutex> lock(mu_);
    wait_until(lock, [this] { return retired_ == submitted_; });
  }
  stop();
}

size_t TaskGroup::idlest_lane(size_t lanes) {
  std::lock_guard<std::mutex> lock(mu_);
  size_t best = 0, best_load = SIZE_MAX;
  for (size_t lane = 0; lane < lanes; ++lane) {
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

ptrdiff_t TaskGroup::runnable() const {
  if (failure_) return -1;
  ptrdiff_t found = -1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (s.state != State::kQueued) continue;
    if (found >= 0 && slots_[static_cast<size_t>(found)].seq < s.seq) continue;
    bool free_to_run = true;
    if (s.lane != kNoLane) {
      // A lane's tasks run one after another: an earlier one still running, left
      // short or failed holds back the rest.
      for (const Slot& t : slots_) {
        if (t.lane == s.lane && t.seq < s.seq && t.state != State::kFree &&
            t.state != State::kRan) {
          free_to_run = false;
          break;
        }
      }
    }
    if (free_to_run) found = static_cast<ptrdiff_t>(i);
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
  // The lane's next task may run now, while this thread retires.
  if (done && s.lane != kNoLane) work_.notify_one();
  retire_in_turn(lock, thread);
}

void TaskGroup::retire_in_turn(std::unique_lock<std::mutex>& lock, int thread) {
  if (retiring_) return;  // the thread retiring takes this one too when its turn comes
  retiring_ = true;
  while (!failure_ && retired_ < submitted_) {
    const size_t next = static_cast<size_t>(retired_ % slots_.size());
    Slot& s = slots_[next];
    if (s.state == State::kFaulted) {
      failure_ = s.fault;
      break;
    }
    if (s.state != State::kRan && s.state != State::kShort) break;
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
    if (was_short && s.lane != kNoLane) work_.notify_one();
    done_.notify_all();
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
