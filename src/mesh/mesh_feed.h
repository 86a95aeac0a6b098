// The tube mesher fed from the generation pass: on threads of its own where they
// are to be had, the calls handed over in blocks, so that reading and measuring the
// dots overlaps the meshing and the writing, and pieces apart (a tree's branches,
// chains apart) are meshed side by side.
#ifndef ZERB_MESH_MESH_FEED_H_
#define ZERB_MESH_MESH_FEED_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/task_group.h"
#include "mesh/mesh_part.h"
#include "mesh/mesh_sink.h"
#include "mesh/tube_mesher.h"

namespace zerb {

class MeshFeed {
 public:
  // Meshes into `sink`. Given `parts`, and no loop to close, the calls are cut where
  // a piece apart begins and meshed on several threads into parts, which `parts`
  // takes in order on whichever meshing thread finds a part's turn has come, so that
  // the caller waits for the writer never, only for a free block; `parts` is the
  // caller's again after finish(). Else they are meshed on a thread of their own
  // into `sink`, which no other thread uses from the first call to finish(). With
  // fewer than two `cores`, or no thread to be had, every call is meshed at once on
  // the caller's thread into `sink`. The mesh is the same every way. Throws what
  // TubeMesher's constructor throws.
  MeshFeed(const TubeSettings& settings, MeshSink& sink, PartWriter* parts, int cores);
  MeshFeed(const MeshFeed&) = delete;
  MeshFeed& operator=(const MeshFeed&) = delete;
  // Stops the threads; calls still waiting are dropped.
  ~MeshFeed();

  // As TubeMesher's. A fault of a mesher, the sink or `parts` on another thread is
  // rethrown by some later call or by finish(): which one depends on how far the
  // threads got, so any call may rethrow it, also a call whose own calls would never
  // have reached it. After a throw the feed may only be dropped.
  void sphere(const PaintedDot& d) { sphere_call(d, false); }
  void resume(const PaintedDot& d) { sphere_call(d, true); }
  void connector(const PaintedDot& prev, const PaintedDot& cur, bool closing) {
    after_sphere_ = false;
    emit(Call(Kind::kConnector, closing, prev, cur));
  }
  // Meshes everything handed over and closes the mesh; the sink is the caller's
  // again. Rethrows what a mesher or `parts` threw.
  void finish();

 private:
  enum class Kind : uint8_t { kSphere, kResume, kConnector, kCut };
  // A call as the mesher reads it: places, radii and paints and no more, so that
  // a block of calls is two thirds the size.
  struct Call {
    Call() = default;
    Call(Kind k, bool closing_, const PaintedDot& a_, const PaintedDot& b_ = {})
        : kind(k), closing(closing_), a_paint(a_.paint), b_paint(b_.paint),
          a{a_.dot.x, a_.dot.y, a_.dot.z, a_.dot.radius},
          b{b_.dot.x, b_.dot.y, b_.dot.z, b_.dot.radius} {}
    PaintedDot first() const { return {DotPoint(a[0], a[1], a[2], a[3]), a_paint}; }
    PaintedDot second() const { return {DotPoint(b[0], b[1], b[2], b[3]), b_paint}; }
    Kind kind = Kind::kSphere;
    bool closing = false;
    uint32_t a_paint = 0, b_paint = 0;
    double a[4] = {}, b[4] = {};  // x, y, z, radius
  };
  void sphere_call(const PaintedDot& d, bool resume);
  // A block of calls, and the part made of them: a task of the lane its job is in.
  struct Block {
    std::unique_ptr<Call[]> calls;
    size_t count = 0;
    size_t meshed = 0;        // of the calls
    bool done = false;        // meshed, its job finished where it ends one
    bool starts_job = false;  // the mesher restarts before its calls
    bool ends_job = false;    // and finishes after them
    uint64_t seq = 0;  // its place among the blocks handed over
    size_t lane = 0;
    MeshPart part;
  };
  // Where a job's blocks are meshed, one after another.
  struct Lane {
    std::unique_ptr<PartSink> sink;
    std::unique_ptr<TubeMesher> mesher;
  };

  // Counts the call in its job, whichever way it is meshed.
  void emit(const Call& c) {
    ++job_calls_;
    if (direct_) return mesh_call(*direct_, c);
    add(c);
  }
  void add(const Call& c) {
    Block& b = *filling_;
    b.calls[b.count++] = c;
    if (b.count == calls_per_block_) hand_over(false);
  }
  static void mesh_call(TubeMesher& mesher, const Call& c);
  // The calls so far are a job; the next, a piece apart, may be meshed on another
  // thread, starting with the resumption of `resumed` where it is given.
  void end_job(const PaintedDot* resumed);
  // Queues the block being filled and waits for a free block.
  void hand_over(bool ends_job);
  // Meshes the block's calls from where it stopped; false when its part grows to
  // the budget first (the calls left are meshed in its turn).
  bool mesh_block(Block& b);
  // In the blocks' order: the block's part goes to `parts`, and the calls its budget
  // left out are meshed and taken in turn.
  void take(Block& b);

  std::unique_ptr<TubeMesher> direct_;  // without threads
  PartWriter* parts_ = nullptr;         // where parts go; else a lane meshes into the sink
  size_t calls_per_block_ = 0;
  uint64_t cut_calls_ = 0;  // a job's calls before a chain is cut; 0: never
  std::vector<Block> blocks_;
  std::vector<Lane> lanes_;

  // The caller's.
  Block* filling_ = nullptr;  // the block it fills
  size_t job_lane_ = 0;
  uint64_t job_calls_ = 0;    // counted alike however the calls are meshed
  uint64_t handed_over_ = 0;  // blocks
  bool after_sphere_ = false;  // the last call was sphere(), of `last_sphere_`
  PaintedDot last_sphere_;

  // Of the thread taking the parts.
  uint64_t job_base_ = 0;  // the first vertex number of the job being taken
  uint64_t vertices_ = 0;  // taken

  std::unique_ptr<TaskGroup> group_;  // last: its threads use the rest
};

}  // namespace zerb

#endif  // ZERB_MESH_MESH_FEED_H_
