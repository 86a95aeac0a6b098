// The run's generation pass: started beside the checking pass where it may be, its
// console text held back until the checks have passed; else run after them.
#ifndef ZERB_RUN_GENERATION_H_
#define ZERB_RUN_GENERATION_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/out_stream.h"
#include "common/report.h"
#include "common/settings.h"
#include "common/task_group.h"
#include "input/check_input.h"
#include "input/line_reader.h"
#include "pass/generate.h"

namespace zerb {

// The pass on a thread of its own, while the checks run.
class EarlyGeneration {
 public:
  // Starts the pass over the dot file open as `fd` on a thread of its own, with a
  // reader of its own taking reads of `line_size` - 1 bytes, writing `scene`: a
  // file of the run's own that nobody sees unless the run succeeds. The pass's
  // console text waits in blocks of `held_block` bytes. With `measure_range` (under
  // --color value without --range) the pass first measures the colour values'
  // range itself, as the checks do, and maps the colours by it. Does nothing
  // without a thread, or without the memory for them.
  EarlyGeneration(const RunSettings& s, const RunReport& report, const PassSetup& setup, int fd,
                  int64_t line_size, OutStream& scene, size_t held_block = size_t{1} << 16,
                  bool measure_range = false);
  EarlyGeneration(const EarlyGeneration&) = delete;
  EarlyGeneration& operator=(const EarlyGeneration&) = delete;
  // Stops the pass, if it still runs, and waits for it.
  ~EarlyGeneration();

  // True while the pass runs or waits to be finished.
  bool started() const { return group_ != nullptr; }
  // Once finished: the pass ran short of memory beside the checks and left its
  // work to be done again in turn; finish() then returned nothing of use, and let
  // none of its console text through but what had passed before.
  bool fell_short() const { return fell_short_; }

  // Once the checks have passed and the console text before the pass's is out:
  // lets the pass's console text through, waits for the pass, and returns what it
  // left. Rethrows what the pass ended with.
  PassResult finish();
  // Under `measure_range`, once finished: the range the pass measured and drew by.
  const CheckedFile& measured() const { return measured_; }

 private:
  void run();
  // Reads the file once for the colour values' range, and rewinds.
  void measure_range();
  // The pass's console waits here before each block.
  void wait_for_console();

  const RunSettings& s_;
  RunReport report_;  // the pass's own, with its held console
  PassSetup setup_;
  const int64_t line_size_;
  const bool measure_range_;
  CheckedFile measured_;
  OutStream& scene_;
  PassResult result_;
  bool fell_short_ = false;
  // The pass's one task on a thread of its own; its gate opens the held console.
  // Before what the pass uses: the held console's last block waits at the gate.
  std::unique_ptr<TaskGroup> group_;
  std::unique_ptr<LineReader> reader_;
  std::unique_ptr<OutStream> held_console_;
};

// Runs `pass` with `s`: a pass that writes `scene` and the console of `report`.
// Where it runs short of memory beside helpers or writing threads, it is run once
// more as on one core, with s.in_turn set and every stream written by the thread
// that fills it; what the first try wrote is not written again.
PassResult pass_with_fallback(const RunSettings& s, const RunReport& report, OutStream& scene,
                              const std::function<PassResult(const RunSettings&)>& pass);

// The pass of a run, wherever it runs.
class Generation {
 public:
  // Starts the pass beside the checks when `early` allows it (nobody sees the scene
  // before the run commits it) and it needs nothing the checks find; else it waits
  // for finish(). `reader` is the checks' own, `fd` the dot file both read, and
  // `line_size` what the reader measured of it.
  Generation(const RunSettings& s, const RunReport& report, int fd, LineReader& reader,
             int64_t line_size, OutStream& scene, bool early);

  // Once the checks have passed, with what they found: the pass's result, from the
  // pass beside the checks or from one run now.
  PassResult finish(const CheckedFile& checked);

 private:
  // The pass after the checks, with what they found.
  PassResult in_turn(const CheckedFile& checked);
  // The same once the pass beside the checks fell short, the console's size `console_from`
  // when it was let through.
  PassResult again_in_turn(const CheckedFile& checked, uint64_t console_from);

  const RunSettings& s_;
  const RunReport& report_;
  LineReader& reader_;
  OutStream& scene_;
  PassSetup setup_;
  // Colours from values whose range the file holds: the pass beside the checks
  // measures it too, the pass after them takes the checks'.
  bool range_from_file_;
  uint64_t scene_from_ = 0;  // the scene's size when the pass began beside the checks
  std::unique_ptr<EarlyGeneration> early_;
};

}  // namespace zerb

#endif  // ZERB_RUN_GENERATION_H_
