// The generation pass on a thread of its own, while the checks run.
#include "run/early_generation.h"

#include <new>
#include <system_error>

#include "input/check_input.h"
#include "scene/generate.h"
#include "writers/worker_thread.h"

namespace zerb {

EarlyGeneration::EarlyGeneration(const RunContext& ctx, int fd, int64_t line_size,
                                 OutStream& scene, size_t held_block)
    : ctx_(ctx), line_size_(line_size), scene_(scene) {
  if (cores_allowed() < 2) return;
  try {
    // Blocks small enough to stay in the core's cache while their lines are read.
    reader_ = std::make_unique<LineReader>(fd, size_t{1} << 17);
    apply_line_rules(*reader_, ctx_.settings);
    held_console_ =
        std::make_unique<OutStream>(*ctx.console, [this] { wait_for_console(); }, held_block);
    ctx_.console = held_console_.get();
    ctx_.stop_generation = &stopping_;
    thread_ = start_worker_thread([this] { run(); });
    return;
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  // The pass runs later, in turn.
  held_console_.reset();
  reader_.reset();
}

EarlyGeneration::~EarlyGeneration() { stop(); }

void EarlyGeneration::stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_relaxed);
  {
    // Between its test of the flag and its sleep, the pass holds the lock: once we
    // have had it, the pass either saw the flag or sleeps and gets the notice.
    std::lock_guard<std::mutex> lock(mu_);
  }
  opened_.notify_all();
  thread_.join();
}

void EarlyGeneration::run() {
  try {
    generate_scene(ctx_, *reader_, line_size_, scene_);
    held_console_->flush();
  } catch (const GenerationStopped&) {
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void EarlyGeneration::wait_for_console() {
  std::unique_lock<std::mutex> lock(mu_);
  opened_.wait(lock, [this] { return open_ || stopping_.load(std::memory_order_relaxed); });
  if (!open_) throw GenerationStopped{};
}

void EarlyGeneration::finish(RunContext& ctx) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
  }
  opened_.notify_all();
  thread_.join();
  // What the pass wrote before it failed is on the console before the failure's report.
  held_console_->flush();
  ctx.dot_counter = ctx_.dot_counter;
  ctx.collapse = ctx_.collapse;
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace zerb
