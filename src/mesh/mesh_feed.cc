// Blocks of the mesher's calls between the generation pass and the meshers' threads.
#include "mesh/mesh_feed.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <system_error>

#include "common/worker_thread.h"

namespace zerb {

namespace {

// Calls a piece apart needs at least before it is cut off into a job of its own:
// fewer would cost more in handing over than they save.
constexpr uint64_t kJobCalls = 256;
// Meshing is what the pass waits for: each thread more, with its block, costs
// about 0.6 MB of the 16 MB a run may take.
constexpr size_t kMostWorkers = 8;
// The bytes a part holds at most, but for the last call's, before it waits to be
// taken: with the blocks in flight and the writer's, memory stays under 15 MB.
constexpr size_t kPartBudget = size_t{512} << 10;
// Above these sides a call's mesh alone nears the budget (a sharp turn is a
// hundred rings): one thread meshes into the file as it goes.
constexpr int kMostSidesInParts = 48;

}  // namespace

MeshFeed::MeshFeed(const TubeSettings& settings, MeshSink& sink, PartWriter* parts,
                   int cores) {
  static_assert(sizeof(Call) == 80);
  const auto sides = static_cast<size_t>(settings.sides);
  // A long chain is cut every 12,288 / N dots or so, so that its pieces may be
  // meshed side by side; the cut costs a cap and a flat end hidden in one sphere,
  // about a percent of the triangles. The same cuts come however it is meshed.
  if (!settings.may_close && !settings.connectors_only) {
    cut_calls_ = std::clamp<size_t>(24576 / sides, 64, 2048) - 4;
  }
  // A ring has N vertices and a turn about N rings: a block of 294,912 / N^2 calls
  // makes about half the budget of a part on a sharply turning chain.
  calls_per_block_ = std::clamp<size_t>(294912 / (sides * sides), 16, 2048);
  if (cores < 2) {
    direct_ = std::make_unique<TubeMesher>(settings, sink);
    return;
  }
  if (parts != nullptr && !settings.may_close && settings.sides <= kMostSidesInParts) {
    parts_ = parts;
  }
  const size_t workers =
      parts_ == nullptr ? 1 : std::clamp<size_t>(static_cast<size_t>(cores) - 1, 1, kMostWorkers);
  try {
    blocks_.resize(parts_ == nullptr ? 4 : workers + 2);
    for (Block& b : blocks_) b.calls.reset(new Call[calls_per_block_]);
    blocks_[0].starts_job = true;
    for (size_t i = 0; i < workers; ++i) {
      auto w = std::make_unique<Worker>();
      if (parts_ != nullptr) w->sink = std::make_unique<PartSink>(*parts_);
      w->mesher = std::make_unique<TubeMesher>(settings, w->sink ? *w->sink : sink);
      workers_.push_back(std::move(w));
    }
  } catch (const std::bad_alloc&) {
    blocks_.clear();
    workers_.clear();
  }
  for (size_t i = 0; i < workers_.size(); ++i) {
    Worker& w = *workers_[i];
    try {
      w.thread = start_worker_thread([this, &w, i] { run(w, i); });
    } catch (const std::system_error&) {
      workers_.resize(i);  // fewer threads, or none
      break;
    }
  }
  if (!workers_.empty()) {
    try {
      taker_ = start_worker_thread([this] { take_in_order(); });
    } catch (const std::system_error&) {
      stop();
      workers_.clear();
    }
  }
  if (workers_.empty()) {
    parts_ = nullptr;
    blocks_.clear();
    direct_ = std::make_unique<TubeMesher>(settings, sink);
  }
}

MeshFeed::~MeshFeed() { stop(); }

void MeshFeed::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  for (auto& w : workers_) w->work_cv.notify_one();
  done_cv_.notify_one();
  for (auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
  if (taker_.joinable()) taker_.join();
}

void MeshFeed::sphere_call(const PaintedDot& d, bool resume) {
  // A piece apart owes nothing to the calls before it.
  if (after_sphere_ && job_calls_ >= kJobCalls && TubeMesher::begins_apart(last_sphere_, d)) {
    end_job(nullptr);
  }
  after_sphere_ = true;
  last_sphere_ = d;
  emit(Call(resume ? Kind::kResume : Kind::kSphere, false, d));
  if (cut_calls_ > 0 && job_calls_ >= cut_calls_) {
    emit(Call(Kind::kCut, false, {}));
    end_job(&d);
  }
}

void MeshFeed::end_job(const PaintedDot* resumed) {
  job_calls_ = 0;
  // One mesher goes on through every job, standing after a cut as resumed.
  if (parts_ == nullptr) return;
  hand_over(true);
  if (resumed != nullptr) add(Call(Kind::kResume, false, *resumed));
}

void MeshFeed::mesh_call(TubeMesher& mesher, const Call& c) {
  switch (c.kind) {
    case Kind::kSphere:
      return mesher.sphere(c.first());
    case Kind::kResume:
      return mesher.resume(c.first());
    case Kind::kConnector:
      return mesher.connector(c.first(), c.second(), c.closing);
    case Kind::kCut:
      return mesher.cut();
  }
}

void MeshFeed::hand_over(bool ends_job) {
  const size_t n = blocks_.size();
  Block& b = blocks_[filled_ % n];
  b.ends_job = ends_job;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (b.starts_job) {
      // A job goes to the worker with the fewest blocks still to mesh.
      std::array<size_t, kMostWorkers> load{};
      for (const Block& c : blocks_) {
        if (c.state == State::kQueued || c.state == State::kMeshing || c.state == State::kPartial) {
          ++load[c.worker];
        }
      }
      const auto end = load.begin() + static_cast<std::ptrdiff_t>(workers_.size());
      job_worker_ = static_cast<size_t>(std::min_element(load.begin(), end) - load.begin());
    }
    b.worker = job_worker_;
    b.seq = filled_;
    b.state = State::kQueued;
    ++filled_;
  }
  workers_[b.worker]->work_cv.notify_one();
  // A block is free once taken.
  wait_for_taker([&] { return filled_ - taken_ < n; });
  Block& next = blocks_[filled_ % n];
  // A meshing thread read these calls last: their cache lines are claimed back in
  // one sweep, not one stalled store at a time.
  std::memset(static_cast<void*>(next.calls.get()), 0, calls_per_block_ * sizeof(Call));
  next.count = 0;
  next.starts_job = ends_job;
  next.ends_job = false;
  std::lock_guard<std::mutex> lock(mu_);
  next.state = State::kFilling;
}

template <class Ready>
void MeshFeed::wait_for_taker(Ready ready) {
  std::unique_lock<std::mutex> lock(mu_);
  taken_cv_.wait(lock, [&] { return take_failure_ != nullptr || ready(); });
  if (take_failure_) std::rethrow_exception(take_failure_);
}

void MeshFeed::take_in_order() {
  const size_t n = blocks_.size();
  for (;;) {
    Block* b = nullptr;
    bool partial = false;
    {
      std::unique_lock<std::mutex> lock(mu_);
      done_cv_.wait(lock, [&] {
        if (stopping_ || taken_ == filled_) return stopping_;
        b = &blocks_[taken_ % n];
        return b->state == State::kDone || b->state == State::kPartial;
      });
      if (stopping_) return;
      partial = b->state == State::kPartial;
    }
    try {
      take(*b);
    } catch (...) {
      // The caller rethrows it; the blocks after this one are never taken.
      {
        std::lock_guard<std::mutex> lock(mu_);
        take_failure_ = std::current_exception();
      }
      taken_cv_.notify_one();
      return;
    }
    if (partial) {
      b->part.clear();
      {
        std::lock_guard<std::mutex> lock(mu_);
        b->state = State::kMeshing;
      }
      workers_[b->worker]->work_cv.notify_one();
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++taken_;
    }
    taken_cv_.notify_one();
  }
}

void MeshFeed::take(Block& b) {
  if (b.failure) std::rethrow_exception(b.failure);
  if (parts_ == nullptr) return;
  if (b.starts_job) {
    job_base_ = vertices_;
    b.starts_job = false;  // its later parts number on from there
  }
  parts_->take(b.part, job_base_);
  vertices_ += b.part.vertices;
}

bool MeshFeed::hand_back(Worker& w, Block& b) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    b.state = State::kPartial;
  }
  done_cv_.notify_one();
  std::unique_lock<std::mutex> lock(mu_);
  w.work_cv.wait(lock, [&] { return stopping_ || b.state == State::kMeshing; });
  return !stopping_;
}

void MeshFeed::finish() {
  if (direct_) return direct_->finish();
  hand_over(true);
  wait_for_taker([&] { return taken_ == filled_; });
  stop();
}

void MeshFeed::run(Worker& w, size_t index) {
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // This worker's blocks are queued in order: the oldest queued is the next.
      const auto next = [&] {
        Block* oldest = nullptr;
        for (Block& c : blocks_) {
          if (c.worker == index && c.state == State::kQueued &&
              (oldest == nullptr || c.seq < oldest->seq)) {
            oldest = &c;
          }
        }
        return oldest;
      };
      w.work_cv.wait(lock, [&] { return stopping_ || (b = next()) != nullptr; });
      if (stopping_) return;
      b->state = State::kMeshing;
    }
    mesh_block(w, *b);
    {
      std::lock_guard<std::mutex> lock(mu_);
      b->state = State::kDone;
    }
    done_cv_.notify_one();
  }
}

void MeshFeed::mesh_block(Worker& w, Block& b) {
  b.failure = nullptr;
  if (w.sink) w.sink->fill(b.part);
  // The first block's mesher is as made: the run's first piece is not apart.
  if (b.starts_job && b.seq > 0) {
    w.mesher->restart();
    w.failed = false;
  }
  // After a fault the job's later blocks are never taken.
  if (w.failed) return;
  try {
    for (size_t i = 0; i < b.count; ++i) {
      mesh_call(*w.mesher, b.calls[i]);
      if (w.sink && b.part.vertex_records.view().size() + b.part.packed.view().size() >=
                        kPartBudget) {
        if (!hand_back(w, b)) return;
      }
    }
    if (b.ends_job) w.mesher->finish();
  } catch (...) {
    b.failure = std::current_exception();
    w.failed = true;
  }
}

}  // namespace zerb
