// The tube mesher fed from the generation pass: on a thread of its own where one
// is to be had, the calls handed over in blocks, so that reading and measuring the
// dots overlaps the meshing and the writing.
#ifndef ZERB_MESH_MESH_FEED_H_
#define ZERB_MESH_MESH_FEED_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "mesh/mesh_sink.h"
#include "mesh/tube_mesher.h"

namespace zerb {

class MeshFeed {
 public:
  // Meshes into `sink`, which the feed's thread alone uses from the first call to
  // finish(). With `threaded` false, or no thread to be had, every call is meshed
  // at once on the caller's thread. Throws what TubeMesher's constructor throws.
  MeshFeed(const TubeSettings& settings, MeshSink& sink, bool threaded);
  MeshFeed(const MeshFeed&) = delete;
  MeshFeed& operator=(const MeshFeed&) = delete;
  // Stops the thread; calls still waiting are dropped.
  ~MeshFeed();

  // As TubeMesher's; any of them may rethrow what the mesher threw on its thread.
  void sphere(const PaintedDot& d) {
    if (!thread_.joinable()) return mesher_.sphere(d);
    add(Call{false, false, d, {}});
  }
  void connector(const PaintedDot& prev, const PaintedDot& cur, bool closing) {
    if (!thread_.joinable()) return mesher_.connector(prev, cur, closing);
    add(Call{true, closing, prev, cur});
  }
  // Meshes everything handed over and closes the mesh; the sink is the caller's
  // again. Rethrows what the mesher threw.
  void finish();

 private:
  struct Call {
    bool connector;
    bool closing;
    PaintedDot a, b;
  };
  struct Block {
    std::unique_ptr<Call[]> calls;
    size_t count = 0;
    bool last = false;  // finish() follows its calls
  };
  static constexpr size_t kCalls = 1024;  // a block's
  static constexpr size_t kBlocks = 4;

  void add(const Call& c) {
    Block& b = blocks_[handed_ % kBlocks];
    b.calls[b.count++] = c;
    if (b.count == kCalls) hand_over(false);
  }
  // Hands the block being filled to the thread and waits for a free one.
  void hand_over(bool last);
  void run();

  TubeMesher mesher_;
  Block blocks_[kBlocks];
  std::mutex mu_;
  std::condition_variable handed_cv_;  // the thread waits here for a block
  std::condition_variable done_cv_;    // the caller waits here for a free block
  uint64_t handed_ = 0;                // blocks handed over
  uint64_t done_ = 0;                  // blocks meshed
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: starts once the rest is in place
};

}  // namespace zerb

#endif  // ZERB_MESH_MESH_FEED_H_
