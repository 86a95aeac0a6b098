// The generation pass run in process.
#include "pass_util.h"

#include "input/line_reader.h"

namespace zerb {

// Runs one generation pass over dots held in memory and gathers its texts and counters. The inner
// block ends both streams before r is returned, so text still buffered in them reaches its
// strings.
PassRun run_pass(const std::string& dots, const RunSettings& s, size_t max_held,
                 ShapePlan plan) {
  PassRun r;
  {
    OutStream console(&r.console);
    OutStream scene(&r.scene);
    RunReport report;
    report.console = &console;
    PassSetup setup;
    setup.shape_plan = plan;
    LineReader reader(dots, max_held);
    const PassResult result =
        generate_scene(s, report, setup, reader, reader.measure_longest_line(), scene);
    r.dot_counter = result.dot_counter;
    r.collapse = result.collapse;
  }
  return r;
}

}  // namespace zerb
