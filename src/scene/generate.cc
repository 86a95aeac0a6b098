// The generation pass.
#include "scene/generate.h"

namespace zerb {

void generate_scene(RunContext&, LineReader&, int64_t, OutStream&) {}

}  // namespace zerb
