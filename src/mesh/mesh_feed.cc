// Blocks of the mesher's calls between the generation pass and the mesher's thread.
#include "mesh/mesh_feed.h"

#include <new>
#include <system_error>

#include "common/worker_thread.h"

namespace zerb {

MeshFeed::MeshFeed(const TubeSettings& settings, MeshSink& sink, bool threaded)
    : mesher_(settings, sink) {
  if (!threaded || cores_allowed() < 2) return;
  try {
    for (Block& b : blocks_) b.calls.reset(new Call[kCalls]);
    thread_ = start_worker_thread([this] { run(); });
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  // Without a thread each call is meshed where it is made.
}

MeshFeed::~MeshFeed() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  handed_cv_.notify_one();
  thread_.join();
}

void MeshFeed::hand_over(bool last) {
  std::unique_lock<std::mutex> lock(mu_);
  if (failure_) std::rethrow_exception(failure_);
  blocks_[handed_ % kBlocks].last = last;
  ++handed_;
  handed_cv_.notify_one();
  done_cv_.wait(lock, [&] { return failure_ || handed_ - done_ < kBlocks; });
  if (failure_) std::rethrow_exception(failure_);
  blocks_[handed_ % kBlocks].count = 0;
}

void MeshFeed::finish() {
  if (!thread_.joinable()) return mesher_.finish();
  hand_over(true);
  {
    std::unique_lock<std::mutex> lock(mu_);
    done_cv_.wait(lock, [&] { return failure_ || done_ == handed_; });
  }
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void MeshFeed::run() {
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mu_);
      handed_cv_.wait(lock, [&] { return stopping_ || done_ < handed_; });
      if (stopping_) return;
      b = &blocks_[done_ % kBlocks];
    }
    try {
      for (size_t i = 0; i < b->count; ++i) {
        const Call& c = b->calls[i];
        if (c.connector) {
          mesher_.connector(c.a, c.b, c.closing);
        } else {
          mesher_.sphere(c.a);
        }
      }
      if (b->last) mesher_.finish();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mu_);
      failure_ = std::current_exception();
      done_cv_.notify_one();
      return;
    }
    const bool last = b->last;
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++done_;
    }
    done_cv_.notify_one();
    if (last) return;
  }
}

}  // namespace zerb
