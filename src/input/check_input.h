// The checking pass: every dot line is tested before any scene text is written.
#ifndef ZERB_INPUT_CHECK_INPUT_H_
#define ZERB_INPUT_CHECK_INPUT_H_

#include <cstdint>
#include <string_view>

#include "input/line_reader.h"
#include "common/report.h"
#include "common/settings.h"

namespace zerb {

// What the checks measured of a file that passed.
struct CheckedFile {
  // Under --color value, the least and greatest colour value of its dot lines;
  // has_values is false when it has none.
  bool has_values = false;
  double low = 0.0;
  double high = 0.0;
};

// Reads the whole dot file in reads of `line_size` - 1 bytes, reporting each faulty
// line on report.console. Returns with `reader` rewound when the file passed; otherwise
// writes the closing verdict and throws RunExit{1}. A failed read throws
// InputReadError.
CheckedFile check_input_file(const RunSettings& s, const RunReport& report, LineReader& reader,
                             int64_t line_size);

// True when the dot line `line` (one read, as the checking pass takes it) passes
// every check of the run's settings that needs no other line: all but the
// repeated-dot test.
bool dot_line_passes(std::string_view line, const RunSettings& settings);

// How many values a dot line holds that the run reads: 4, and the colour values.
int values_of_dot_line(const RunSettings& settings);

// Has `reader` read long lines as the run's settings ask.
void apply_line_rules(LineReader& reader, const RunSettings& settings);

}  // namespace zerb

#endif  // ZERB_INPUT_CHECK_INPUT_H_
