// Blocks of the mesher's calls between the generation pass and the meshing threads, as
// tasks of one group: a lane for each mesher, the parts taken in the blocks' order.
#include "mesh/mesh_feed.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace zerb {

namespace {

// Calls a piece apart needs at least before it is cut off into a job of its own:
// fewer would cost more in handing over than they save.
constexpr uint64_t kJobCalls = 256;
// Meshing is what the pass waits for: each lane more, with its block, costs about
// 0.6 MB of the 16 MB a run may take.
constexpr size_t kMostLanes = 8;
// The bytes a part holds at most, but for the last call's, before the rest of its
// block waits for its turn: with the blocks in flight and the writer's, memory
// stays under 15 MB.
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
  const size_t lanes =
      parts_ == nullptr ? 1 : std::clamp<size_t>(static_cast<size_t>(cores) - 1, 1, kMostLanes);
  try {
    blocks_.resize(parts_ == nullptr ? 4 : lanes + 2);
    for (Block& b : blocks_) b.calls.reset(new Call[calls_per_block_]);
    blocks_[0].starts_job = true;
    lanes_.resize(lanes);
    for (Lane& lane : lanes_) {
      if (parts_ != nullptr) lane.sink = std::make_unique<PartSink>(*parts_);
      lane.mesher = std::make_unique<TubeMesher>(settings, lane.sink ? *lane.sink : sink);
    }
    group_ = std::make_unique<TaskGroup>(
        TaskGroup::Plan{.slots = blocks_.size(), .lanes = lanes},
        TaskGroup::Tasks{.run = [this](size_t slot, int) {
                           Block& b = blocks_[slot];
                           b.lane = group_->lane_of(slot);
                           return b.done = mesh_block(b);
                         },
                         .retire = [this](size_t slot, int) { take(blocks_[slot]); }});
    // A thread for each lane; the one that finishes the block whose turn has come
    // takes its part. One more would only take the pass's core from it.
    const int wanted = static_cast<int>(lanes);
    if (group_->start_threads(wanted) == 0) group_.reset();
    filling_ = &blocks_[0];
  } catch (const std::bad_alloc&) {
    group_.reset();
  }
  if (group_ == nullptr) {
    parts_ = nullptr;
    blocks_.clear();
    lanes_.clear();
    direct_ = std::make_unique<TubeMesher>(settings, sink);
  }
}

MeshFeed::~MeshFeed() {
  if (group_ != nullptr) group_->stop();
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
  Block& b = *filling_;
  b.ends_job = ends_job;
  b.meshed = 0;
  b.seq = handed_over_++;
  // A job goes to the lane with the fewest blocks still to mesh.
  job_lane_ = group_->submit(b.starts_job ? TaskGroup::kIdlestLane : job_lane_);
  Block& next = *(filling_ = &blocks_[group_->filling()]);
  // A meshing thread read these calls last: their cache lines are claimed back in
  // one sweep, not one stalled store at a time.
  std::memset(static_cast<void*>(next.calls.get()), 0, calls_per_block_ * sizeof(Call));
  next.count = 0;
  next.starts_job = ends_job;
  next.ends_job = false;
}

void MeshFeed::finish() {
  if (direct_) return direct_->finish();
  hand_over(true);
  group_->finish();
}

bool MeshFeed::mesh_block(Block& b) {
  Lane& lane = lanes_[b.lane];
  if (b.meshed == 0) {
    if (lane.sink) lane.sink->fill(b.part);
    // The first block's mesher is as made: the run's first piece is not apart.
    if (b.starts_job && b.seq > 0) lane.mesher->restart();
  }
  for (; b.meshed < b.count;) {
    mesh_call(*lane.mesher, b.calls[b.meshed++]);
    if (lane.sink &&
        b.part.vertex_records.view().size() + b.part.packed.view().size() >= kPartBudget) {
      return false;
    }
  }
  if (b.ends_job) lane.mesher->finish();
  return true;
}

void MeshFeed::take(Block& b) {
  if (parts_ == nullptr) return;
  for (;;) {
    if (b.starts_job) {
      job_base_ = vertices_;
      b.starts_job = false;  // its later parts number on from there
    }
    parts_->take(b.part, job_base_);
    vertices_ += b.part.vertices;
    if (b.done) return;
    b.part.clear();
    b.done = mesh_block(b);
  }
}

}  // namespace zerb
