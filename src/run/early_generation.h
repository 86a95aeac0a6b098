// The generation pass started beside the checking pass, its console text held
// back until the checks have passed.
#ifndef ZERB_RUN_EARLY_GENERATION_H_
#define ZERB_RUN_EARLY_GENERATION_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "input/line_reader.h"
#include "run/run_context.h"
#include "writers/out_stream.h"

namespace zerb {

class EarlyGeneration {
 public:
  // Starts the pass over the dot file open as `fd` on a thread of its own, with a
  // reader of its own taking reads of `line_size` - 1 bytes, writing `scene`: a
  // file of the run's own that nobody sees unless the run succeeds. The pass's
  // console text waits in blocks of `held_block` bytes. Does nothing on a single
  // core, or without the thread or the memory it needs.
  EarlyGeneration(const RunContext& ctx, int fd, int64_t line_size, OutStream& scene,
                  size_t held_block = size_t{1} << 16);
  EarlyGeneration(const EarlyGeneration&) = delete;
  EarlyGeneration& operator=(const EarlyGeneration&) = delete;
  // Stops the pass, if it still runs, and waits for it.
  ~EarlyGeneration();

  // True while the pass runs or waits to be finished.
  bool started() const { return thread_.joinable(); }

  // Once the checks have passed and the console text before the pass's is out:
  // lets the pass's console text through, waits for the pass, and takes its counts
  // into `ctx`. Rethrows what the pass ended with.
  void finish(RunContext& ctx);

 private:
  void run();
  // The pass's console waits here before each block.
  void wait_for_console();
  void stop();

  RunContext ctx_;  // the pass's own, with its held console
  const int64_t line_size_;
  OutStream& scene_;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable opened_;
  bool open_ = false;  // the pass's console text may pass
  std::exception_ptr failure_;
  // After what they use: the held console's last block waits on mu_ and opened_.
  std::unique_ptr<LineReader> reader_;
  std::unique_ptr<OutStream> held_console_;
  std::thread thread_;
};

}  // namespace zerb

#endif  // ZERB_RUN_EARLY_GENERATION_H_
