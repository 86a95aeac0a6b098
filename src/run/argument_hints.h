// Hints on standard error for file names that the option grammar read as options,
// and for the faults of options.
#ifndef ZERB_RUN_ARGUMENT_HINTS_H_
#define ZERB_RUN_ARGUMENT_HINTS_H_

#include <string_view>
#include <vector>

#include "run/options.h"
#include "common/report.h"

namespace zerb {

// After "Invalid option: ARG": where ARG names a file, how to convert it; where it
// is a long option misspelt, the nearest one.
void hint_invalid_option(const RunReport& report, std::string_view arg);

// After the usage that an option fault wrote, the last line: where the long options
// are listed. `line_open` when the fault's message ended without a line end.
void point_at_help(const RunReport& report, bool line_open);

// After the dot file failed to open: where an argument that names a file was read
// as an option letter with its value joined on (/i's own, or any other while the
// dot file is the default one), how to read that file instead.
void hint_joined_file(const RunReport& report, const std::vector<JoinedValue>& joined,
                      bool default_input);

}  // namespace zerb

#endif  // ZERB_RUN_ARGUMENT_HINTS_H_
