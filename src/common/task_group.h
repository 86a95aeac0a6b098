// Work handed to a few threads and taken back in the order it was given, a bounded
// number of tasks in flight: the one place the program works side by side.
#ifndef ZERB_COMMON_TASK_GROUP_H_
#define ZERB_COMMON_TASK_GROUP_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/worker_thread.h"

namespace zerb {

// The caller fills the slot filling() names with a task's input and submits it; the
// task runs on whichever thread is free, and its result is retired in the order the
// tasks were given, one at a time, by whichever thread finds its turn has come. A
// slot is the caller's again once its task is retired: memory stays bounded.
class TaskGroup {
 public:
  // Threads are numbered: 0 the caller's, then those the group started, from 1.
  struct Tasks {
    // Runs the task in `slot`: true when it is done, false when it stopped short
    // (at a budget of its own) and wants its turn to go on.
    std::function<bool(size_t slot, int thread)> run;
    // In the tasks' order, one at a time: takes the task's result and does what
    // its run left. Its writes are seen by the caller once the slot is its again.
    std::function<void(size_t slot, int thread)> retire;
  };
  struct Plan {
    size_t slots = 2;          // tasks in flight at most, the one being filled included
    bool caller_runs = false;  // the caller runs queued tasks while it waits
    size_t lanes = 0;          // of tasks that run one after another, numbered from 0
  };
  // A task of no lane runs whenever a thread is free.
  static constexpr size_t kNoLane = SIZE_MAX;
  // Of submit(): the lane with the fewest tasks not yet done.
  static constexpr size_t kIdlestLane = SIZE_MAX - 1;

  // Throws std::bad_alloc when its memory cannot be had.
  TaskGroup(const Plan& plan, Tasks tasks);
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  // Stops.
  ~TaskGroup();

  // Starts up to `count` threads and returns how many started: fewer, or none, when
  // the system has no more threads or memory for them. With none, the caller runs
  // every task itself at its hand-overs.
  int start_threads(int count);
  int threads() const { return static_cast<int>(threads_.size()); }

  // The slot the caller fills now.
  size_t filling() const { return static_cast<size_t>(submitted_ % slots_.size()); }
  // Queues the filled slot, its task to run after every task given before in
  // `lane` is done (a task is done once its run is, or once it is retired where
  // its run stopped short), and returns the lane once the next slot is free.
  // Rethrows the fault of a task whose turn has come.
  size_t submit(size_t lane = kNoLane);
  // The lane of the task in `slot`, from its run until it is retired.
  size_t lane_of(size_t slot) const { return slots_[slot].lane; }
  // Returns once every task is retired, then stops; rethrows as submit() does.
  void finish();

  // The one way to end: tasks not yet taken are dropped, a task running ends its
  // run (a long one may watch stopping()), the gate lets nobody through, and the
  // threads are joined. Does nothing the second time.
  void stop();
  // Set by stop(), for a long task to test now and then from any thread.
  const std::atomic<bool>& stopping() const { return stopping_; }

  // A gate the caller opens for its tasks: wait_at_gate() returns true once it is
  // open, false once the group stops first.
  void open_gate();
  bool wait_at_gate();

 private:
  enum class State : uint8_t { kFree, kQueued, kRunning, kShort, kRan, kFaulted };
  struct Slot {
    State state = State::kFree;
    size_t lane = kNoLane;
    uint64_t seq = 0;
    std::exception_ptr fault;  // of its run, carried to its turn
  };

  size_t idlest_lane() const;
  // True when the slot's lane has nothing unfinished before it.
  bool lane_clear(const Slot& s) const;
  // The oldest queued slot whose lane is clear, or -1.
  ptrdiff_t runnable() const;
  // The oldest task not yet retired has run, or failed.
  bool turn_has_come() const;
  // Runs the task in `slot`, then retires what has come to its turn.
  void run_one(std::unique_lock<std::mutex>& lock, size_t slot, int thread);
  void retire_in_turn(std::unique_lock<std::mutex>& lock, int thread);
  // Waits, running tasks meanwhile where the caller may, until `done` holds or a
  // fault has come; rethrows the fault.
  template <class Done>
  void wait_until(std::unique_lock<std::mutex>& lock, Done done);
  void thread_loop(int thread);

  const Tasks tasks_;
  const bool caller_runs_;
  const size_t lanes_;
  std::vector<Slot> slots_;
  uint64_t submitted_ = 0;  // written by the caller alone, under the lock
  uint64_t retired_ = 0;
  bool retiring_ = false;   // a thread is retiring tasks
  bool gate_open_ = false;
  std::exception_ptr failure_;  // the fault of the first task in turn that failed
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable work_;  // the threads wait here for a task or the end
  std::condition_variable done_;  // the caller and the gate wait here
  std::vector<WorkerThread> threads_;
};

}  // namespace zerb

#endif  // ZERB_COMMON_TASK_GROUP_H_
