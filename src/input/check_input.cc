// The checking pass.
#include "input/check_input.h"

namespace zerb {

void check_input_file(RunContext&, LineReader& reader, int64_t) { reader.rewind(); }

}  // namespace zerb
