// Tests of the task group: results taken back in order on any number of threads,
// no more tasks in flight than its slots, one fault carried back, one way to stop.
#include "common/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zerb {
namespace {

struct Setting {
  const char* name;
  int threads;
  bool caller_runs;
  size_t slots;
};

constexpr Setting kSettings[] = {
    {.name = "in turn", .threads = 0, .caller_runs = false, .slots = 3},
    {.name = "one thread", .threads = 1, .caller_runs = false, .slots = 2},
    {.name = "many threads", .threads = 8, .caller_runs = false, .slots = 5},
    {.name = "many threads and the caller", .threads = 8, .caller_runs = true, .slots = 4},
};

// Tasks that each carry their number through their slot, numbered in the order given.
struct Numbered {
  explicit Numbered(size_t slots) : number(slots) {}
  std::vector<uint64_t> number;  // of the task in each slot
  std::vector<uint64_t> retired;
  std::atomic<uint64_t> submitted{0};
  std::atomic<uint64_t> retired_count{0};
  std::atomic<uint64_t> most_in_flight{0};

  // Notes how many tasks are handed over and not yet retired.
  void note_in_flight() {
    const uint64_t now = submitted.load() - retired_count.load();
    for (uint64_t seen = most_in_flight.load(); now > seen;) {
      if (most_in_flight.compare_exchange_weak(seen, now)) break;
    }
  }
};

TEST(TaskGroup, RetiresInOrderWithinItsSlots) {
  for (const Setting& setting : kSettings) {
    Numbered tasks(setting.slots);
    TaskGroup group({.slots = setting.slots, .caller_runs = setting.caller_runs},
                    {.run = [&](size_t, int) {
                       tasks.note_in_flight();
                       return true;
                     },
                     .retire = [&](size_t slot, int) {
                       tasks.retired.push_back(tasks.number[slot]);
                       tasks.retired_count.fetch_add(1);
                     }});
    ASSERT_EQ(group.start_threads(setting.threads), setting.threads) << setting.name;
    constexpr uint64_t kTasks = 5000;
    for (uint64_t i = 0; i < kTasks; ++i) {
      tasks.number[group.filling()] = i;
      tasks.submitted.fetch_add(1);
      group.submit();
    }
    group.finish();
    ASSERT_EQ(tasks.retired.size(), kTasks) << setting.name;
    for (uint64_t i = 0; i < kTasks; ++i) ASSERT_EQ(tasks.retired[i], i) << setting.name;
    EXPECT_LE(tasks.most_in_flight.load(), setting.slots) << setting.name;
  }
}

// Without threads every task runs and retires on the caller's thread, at its hand-over.
TEST(TaskGroup, WithoutThreadsTheCallerDoesEveryTaskInTurn) {
  std::vector<int> threads_seen;
  size_t runs = 0, retires = 0;
  TaskGroup group({.slots = 2},
                  {.run = [&](size_t, int thread) {
                     threads_seen.push_back(thread);
                     ++runs;
                     return true;
                   },
                   .retire = [&](size_t, int thread) {
                     threads_seen.push_back(thread);
                     ++retires;
                   }});
  group.submit();
  // The second slot was free: the first task waits for the next hand-over.
  EXPECT_EQ(runs, 0u);
  group.submit();
  EXPECT_EQ(retires, 1u);
  group.finish();
  EXPECT_EQ(retires, 2u);
  EXPECT_EQ(threads_seen, std::vector<int>(4, 0));
}

// A lane's tasks run one after another in the order given, and one that stops short
// holds its lane until its turn has finished it; tasks of other lanes run meanwhile.
TEST(TaskGroup, ALanesTasksRunOneAfterAnother) {
  constexpr size_t kLanes = 3, kSlots = 7;
  for (const Setting& setting : kSettings) {
    std::vector<uint64_t> number(kSlots), lane_of(kSlots);
    std::vector<std::vector<uint64_t>> ran(kLanes);  // each lane's own: one task at a time
    std::atomic<int> busy[kLanes] = {};
    std::atomic<bool> overlapped{false};
    const auto work = [&](size_t slot) {
      const size_t lane = lane_of[slot];
      if (busy[lane].fetch_add(1) != 0) overlapped = true;
      ran[lane].push_back(number[slot]);
      busy[lane].fetch_sub(1);
    };
    TaskGroup group({.slots = kSlots, .caller_runs = setting.caller_runs},
                    {.run = [&](size_t slot, int) {
                       work(slot);
                       return number[slot] % 5 != 0;  // the rest in its turn
                     },
                     .retire = [&](size_t slot, int) {
                       if (number[slot] % 5 == 0) work(slot);
                     }});
    group.start_threads(setting.threads);
    constexpr uint64_t kTasks = 3000;
    for (uint64_t i = 0; i < kTasks; ++i) {
      const size_t slot = group.filling();
      number[slot] = i;
      lane_of[slot] = i % 7 % kLanes;
      group.submit(lane_of[slot]);
    }
    group.finish();
    EXPECT_FALSE(overlapped) << setting.name;
    for (size_t lane = 0; lane < kLanes; ++lane) {
      std::vector<uint64_t> expected;
      for (uint64_t i = 0; i < kTasks; ++i) {
        if (i % 7 % kLanes != lane) continue;
        expected.push_back(i);
        if (i % 5 == 0) expected.push_back(i);
      }
      EXPECT_EQ(ran[lane], expected) << setting.name << " lane " << lane;
    }
  }
}

struct Fault : std::runtime_error {
  explicit Fault(uint64_t n) : std::runtime_error("fault"), task(n) {}
  uint64_t task;
};

// Two tasks fail, in their run or in their retiring: the caller meets the first in
// the tasks' order, once, from a hand-over or finish(); nothing after it is retired.
TEST(TaskGroup, TheFirstFaultInTurnReachesTheCaller) {
  struct Case {
    uint64_t first, second;
    bool in_retire;
  };
  for (const Setting& setting : kSettings) {
    for (const Case& c : {Case{.first = 0, .second = 1, .in_retire = false},
                          Case{.first = 40, .second = 41, .in_retire = false},
                          Case{.first = 97, .second = 45, .in_retire = false},
                          Case{.first = 40, .second = 44, .in_retire = true},
                          Case{.first = 99, .second = 200, .in_retire = true}}) {
      std::vector<uint64_t> number(setting.slots);
      uint64_t retired = 0;
      const auto fails = [&](uint64_t n) { return n == c.first || n == c.second; };
      TaskGroup group({.slots = setting.slots, .caller_runs = setting.caller_runs},
                      {.run = [&](size_t slot, int) {
                         if (!c.in_retire && fails(number[slot])) throw Fault(number[slot]);
                         return true;
                       },
                       .retire = [&](size_t slot, int) {
                         if (c.in_retire && fails(number[slot])) throw Fault(number[slot]);
                         ++retired;
                       }});
      group.start_threads(setting.threads);
      int caught = 0;
      uint64_t caught_task = 0;
      try {
        for (uint64_t i = 0; i < 100; ++i) {
          number[group.filling()] = i;
          group.submit();
        }
        group.finish();
      } catch (const Fault& f) {
        ++caught;
        caught_task = f.task;
      }
      const uint64_t expected = std::min(c.first, c.second);
      EXPECT_EQ(caught, 1) << setting.name << " " << c.first;
      EXPECT_EQ(caught_task, expected) << setting.name << " " << c.first;
      group.stop();
      EXPECT_EQ(retired, expected) << setting.name << " " << c.first;
    }
  }
}

// Tasks held at the gate pass once the caller opens it, not before.
TEST(TaskGroup, TheGateHoldsTasksUntilItOpens) {
  std::atomic<bool> opened{false};
  std::atomic<int> early{0}, passed{0};
  TaskGroup* self = nullptr;
  TaskGroup group({.slots = 6}, {.run = [&](size_t, int) {
                                   const bool through = self->wait_at_gate();
                                   if (!opened.load()) early.fetch_add(1);
                                   if (through) passed.fetch_add(1);
                                   return true;
                                 },
                                 .retire = [](size_t, int) {}});
  self = &group;
  ASSERT_EQ(group.start_threads(3), 3);
  for (int i = 0; i < 5; ++i) group.submit();
  opened = true;
  group.open_gate();
  group.finish();
  EXPECT_EQ(early.load(), 0);
  EXPECT_EQ(passed.load(), 5);
}

// Tasks held at the gate and more queued behind them: stopping turns the held ones
// away, drops the rest, retires none, and returns.
TEST(TaskGroup, StoppingWithTasksQueuedEndsThem) {
  for (const Setting& setting : kSettings) {
    if (setting.threads == 0) continue;  // nothing runs before a hand-over waits
    std::atomic<int> passed{0}, refused{0}, retired{0};
    TaskGroup* self = nullptr;
    {
      TaskGroup group({.slots = setting.slots},
                      {.run = [&](size_t, int) {
                         (self->wait_at_gate() ? passed : refused).fetch_add(1);
                         return true;
                       },
                       .retire = [&](size_t, int) { retired.fetch_add(1); }});
      self = &group;
      group.start_threads(setting.threads);
      // One slot is always the caller's: these hand-overs never wait.
      for (size_t i = 0; i + 1 < setting.slots; ++i) group.submit();
    }
    EXPECT_EQ(passed.load(), 0) << setting.name;
    EXPECT_EQ(retired.load(), 0) << setting.name;
    EXPECT_LE(refused.load(), static_cast<int>(setting.slots) - 1) << setting.name;
  }
}

}  // namespace
}  // namespace zerb
