// What the checking passes of input files share: the console's header and verdict,
// and the diagnostic of a faulty line with its excerpt and caret.
#ifndef ZERB_INPUT_CHECK_REPORT_H_
#define ZERB_INPUT_CHECK_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/line_reader.h"
#include "common/report.h"
#include "common/settings.h"

namespace zerb {

// A short text built in place: diagnostics allocate nothing, however many lines fail.
struct FaultText {
  char data[256];
  size_t size = 0;
  FaultText& operator<<(std::string_view piece);
  FaultText& operator<<(uint64_t n);
  std::string_view view() const { return {data, size}; }
};

// The character of the file at `at`, as a diagnostic names it: itself when it is
// printable, with its code point when it is not plain ASCII, else its byte.
void append_character(FaultText& s, const LineReader& reader, uint64_t at);

// True when the file begins with a UTF-8 byte order mark and `at` is its start.
bool byte_order_mark_at(const LineReader& reader, uint64_t at);
// Says so, for a file of the kind `kind` ("a dot file").
void append_byte_order_mark(FaultText& s, std::string_view kind);

// Says, once a file, that line `line` holds carriage returns that end no line, so
// that a file whose lines end in them alone, read as one line, does not pass
// unremarked.
void note_carriage_returns(const RunReport& report, uint64_t line);

// "\n     Testing input file: NAME\nLine 0: ", unless quiet.
void write_check_header(const RunSettings& s, const RunReport& report);
// Clears the label line unless quiet, then either writes the verdict of a faulty
// file, ends its diagnostics (the count of those not shown, the hint again) and
// throws RunExit{1}, or says that the file passed.
void finish_check(const RunSettings& s, const RunReport& report, bool file_has_errors);

// The name diagnostics give the input file: "<stdin>" for "-".
std::string_view diagnostic_name(const RunSettings& settings);

// "FILE:LINE:COLUMN: error: TEXT" for the line `line` that starts at file offset
// `line_start`, whose fault lies at file offset `at`, with an excerpt of the line
// and a caret under that byte. Past the first kShownFaultLines faulty lines of the
// report, the line is only counted.
void diagnose_fault(const RunSettings& s, const RunReport& report, const LineReader& reader,
                    uint64_t line, uint64_t line_start, uint64_t at, std::string_view text);

}  // namespace zerb

#endif  // ZERB_INPUT_CHECK_REPORT_H_
