// The generation pass run in process.
#include "pass_util.h"

#include "input/line_reader.h"
#include "scene/generate.h"

namespace zerb {

PassResult run_pass(const std::string& dots, const RunSettings& s, size_t max_held,
                    ShapePlan plan) {
  PassResult r;
  {
    OutStream console(&r.console);
    OutStream scene(&r.scene);
    RunContext ctx;
    ctx.settings = s;
    ctx.console = &console;
    ctx.shape_plan = plan;
    LineReader reader(dots, max_held);
    generate_scene(ctx, reader, reader.measure_longest_line(), scene);
    r.dot_counter = ctx.dot_counter;
    r.collapse = ctx.collapse;
  }
  return r;
}

}  // namespace zerb
