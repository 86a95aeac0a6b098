// What a run reports as it goes, written by the pass that runs, and how a run or a
// pass ends early.
#ifndef ZERB_COMMON_REPORT_H_
#define ZERB_COMMON_REPORT_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/out_stream.h"

namespace zerb {

// The faulty lines a checking pass has diagnosed, so that a file of many shows the
// first few and a count, and the hint that would read it is not lost among them.
struct FaultLines {
  uint64_t seen = 0;
  std::string hint;  // the first hint of an option that reads such lines, once given
};

// The streams a run reports on, and whether it should stop.
struct RunReport {
  OutStream* console = nullptr;  // standard output: messages, progress
  OutStream* errors = nullptr;   // standard error: diagnostics; none in some tests
  bool console_on_terminal = false;  // names shown on it with control bytes escaped
  bool errors_on_terminal = false;   // the same for the error stream
  // The error stream goes where the console does (one file, one terminal, one
  // pipe): the console is flushed before each diagnostic, which then stands under
  // the message it explains.
  bool errors_beside_console = true;
  // Set while the generation pass runs beside the checks: once true, the pass
  // ends by throwing GenerationStopped.
  const std::atomic<bool>* stop_generation = nullptr;
  // Counts the faulty lines diagnosed; without it every one is shown in full.
  FaultLines* fault_lines = nullptr;
};

// Thrown to end the run with `code` once its message has been written.
struct RunExit {
  int code;
};

// Thrown for a fault of the command line whose message follows the usage, once
// written; `line_open` when the message ends without a line end.
struct UsageFault : RunExit {
  bool line_open = false;
};

// Thrown for an argument that is no option, once its message has been written.
struct InvalidOption : UsageFault {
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

#endif  // ZERB_COMMON_REPORT_H_
