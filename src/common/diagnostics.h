// Diagnostics on standard error, in the form compilers use, so editors can jump to them.
#ifndef ZERB_COMMON_DIAGNOSTICS_H_
#define ZERB_COMMON_DIAGNOSTICS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/report.h"

namespace zerb {

// "zerb: TEXT" on a line of its own, control bytes escaped on a terminal. The
// console is flushed first, so that on a terminal the diagnostic stands under the
// classic message it explains.
void diagnose(const RunReport& report, std::string_view text);
// The line diagnose() writes for `text`, for a moment when no stream can write it
// (a signal's).
std::string diagnostic_line(const RunReport& report, std::string_view text);

// For a diagnostic of its own: flushes the console and returns the error stream,
// or null when the run has none (tests of a single pass).
OutStream* begin_diagnostic(const RunReport& report);

// Faulty lines diagnosed in full; any after them are only counted.
constexpr uint64_t kShownFaultLines = 20;

// Counts one faulty line of the input; true while it is among those shown in full
// (always, for a report that counts none).
bool show_fault_line(const RunReport& report);
// "zerb: TEXT" for the hint of an option that would read the faulty lines, given
// after the line that called for it: written unless that line is past those
// shown, and kept, the first one, to be written again at the end.
void diagnose_hint(const RunReport& report, std::string_view text);
// After the last faulty line: where more were found than shown, one line that
// counts the rest, then the hint kept, so that the hint is the last line.
void diagnose_fault_lines_end(const RunReport& report);

// "FILE:LINE:COLUMN: error: TEXT", then `line_text` and a caret under COLUMN
// (both counted from 1).
void diagnose_line(const RunReport& report, std::string_view file, uint64_t line,
                   uint64_t column, std::string_view text, std::string_view line_text);
// The same with `excerpt`, a part of the line, and the caret under its character
// at `caret` (counted from 0).
void diagnose_line(const RunReport& report, std::string_view file, uint64_t line,
                   uint64_t column, std::string_view text, std::string_view excerpt,
                   size_t caret);

}  // namespace zerb

#endif  // ZERB_COMMON_DIAGNOSTICS_H_
