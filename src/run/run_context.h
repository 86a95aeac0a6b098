// The run-wide values that the passes and writers share, and how a run ends early.
#ifndef ZERB_RUN_RUN_CONTEXT_H_
#define ZERB_RUN_RUN_CONTEXT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run/settings.h"
#include "writers/collapse.h"
#include "writers/out_stream.h"

namespace zerb {

// How the generation pass may share out the formatting of its shapes.
struct ShapePlan {
  int helpers = -1;            // threads beside the pass's own; -1: as the cores allow
  size_t chunk_shapes = 2048;  // shapes formatted as one piece
};

struct RunContext {
  RunSettings settings;
  OutStream* console = nullptr;  // standard output: messages, progress
  OutStream* errors = nullptr;   // standard error: diagnostics; none in some tests
  int64_t dot_counter = 1;       // steps so far plus one, shown in the progress text
  Collapse collapse;             // shapes the run's precision destroys
  ShapePlan shape_plan;
  // Under --color value, the values that the colour map's ends stand for: --range,
  // or what the checks found.
  double value_low = 0.0;
  double value_high = 1.0;
  // Set while the generation pass runs beside the checks: once true, the pass
  // ends by throwing GenerationStopped.
  const std::atomic<bool>* stop_generation = nullptr;
  bool console_on_terminal = false;  // names shown on it with control bytes escaped
  bool errors_on_terminal = false;   // the same for the error stream
};

// Thrown to end the run with `code` once its message has been written.
struct RunExit {
  int code;
};

// Thrown for an argument that is no option, once its message has been written.
struct InvalidOption : RunExit {
  std::string_view arg;
};

// The one way a fault ends the run: writes `message` to the console, then exits 1.
[[noreturn]] void fail(OutStream& console, std::string_view message);

// Thrown by the reader when the dot file cannot be read.
struct InputReadError {
  int error = 0;  // the system's errno, 0 when not known
};

// Thrown by a generation pass told to stop.
struct GenerationStopped {};

// Thrown when the dot file is no longer the file that passed the checks.
struct InputChanged {
  uint64_t offset;  // where the generation pass met a line the checks refuse
  static constexpr uint64_t kNoLine = UINT64_MAX;  // its size or times changed
};

}  // namespace zerb

#endif  // ZERB_RUN_RUN_CONTEXT_H_
