// The checking pass: every dot line is tested before any scene text is written.
#ifndef ZERB_INPUT_CHECK_INPUT_H_
#define ZERB_INPUT_CHECK_INPUT_H_

#include <cstdint>
#include <string_view>

#include "input/line_reader.h"
#include "run/run_context.h"

namespace zerb {

// Reads the whole dot file in reads of `line_size` - 1 bytes, reporting each faulty
// line on ctx.console. Returns with `reader` rewound when the file passed; otherwise
// writes the closing verdict and throws RunExit{1}. A failed read throws
// InputReadError.
void check_input_file(RunContext& ctx, LineReader& reader, int64_t line_size);

// True when the dot line `line` (one read, as the checking pass takes it) passes
// every check that needs no other line: all but the repeated-dot test. With
// `exponents`, values may be in exponent form.
bool dot_line_passes(std::string_view line, bool exponents);

}  // namespace zerb

#endif  // ZERB_INPUT_CHECK_INPUT_H_
