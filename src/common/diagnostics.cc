// The one place that writes to standard error.
#include "common/diagnostics.h"

#include "common/char_class.h"
#include "common/shown_name.h"

namespace zerb {

// Formats diagnostics and writes them to the report's error stream, if it has one. Each message
// first asks for that stream, which flushes the console when the two share a destination, then
// ends itself so that the target decides whether it may wait in the buffer. The tally of faulty
// lines lives in the report: show_fault_line() must count a line before its hint is given, as the
// hint and the closing summary both read that tally.
OutStream* begin_diagnostic(const RunReport& report) {
  if (report.errors == nullptr) return nullptr;
  if (report.console != nullptr && report.errors_beside_console) report.console->flush();
  return report.errors;
}

void diagnose(const RunReport& report, std::string_view text) {
  OutStream* err = begin_diagnostic(report);
  if (err == nullptr) return;
  err->write(diagnostic_line(report, text));
  err->end_message();
}

std::string diagnostic_line(const RunReport& report, std::string_view text) {
  std::string line;
  {
    // The capacity is only a starting size: text that escapes make longer reaches `line` in
    // further blocks.
    OutStream out(&line, text.size() + 16);
    out.write("zerb: ");
    write_shown(out, text, report.errors_on_terminal);
    out.put('\n');
    out.flush();
  }
  return line;
}

bool show_fault_line(const RunReport& report) {
  if (report.fault_lines == nullptr) return true;
  // Counting goes on past the limit: the 21st line makes `seen` 21 and returns false, and the
  // summary then reports 21 - 20 = 1.
  return ++report.fault_lines->seen <= kShownFaultLines;
}

void diagnose_hint(const RunReport& report, std::string_view text) {
  FaultLines* lines = report.fault_lines;
  if (lines == nullptr || lines->seen <= kShownFaultLines) diagnose(report, text);
  if (lines != nullptr && lines->hint.empty()) lines->hint = std::string(text);
}

void diagnose_fault_lines_end(const RunReport& report) {
  const FaultLines* lines = report.fault_lines;
  if (lines == nullptr || lines->seen <= kShownFaultLines) return;
  const uint64_t rest = lines->seen - kShownFaultLines;
  diagnose(report, std::to_string(rest) +
                       (rest == 1 ? " more faulty line is not shown"
                                  : " more faulty lines are not shown"));
  if (!lines->hint.empty()) diagnose(report, lines->hint);
}

void diagnose_line(const RunReport& report, std::string_view file, uint64_t line,
                   uint64_t column, std::string_view text, std::string_view line_text) {
  // Column 7 puts the caret at index 6. Column 0 stays at 0, since the unsigned subtraction would
  // wrap to a huge caret.
  diagnose_line(report, file, line, column, text, line_text, column > 0 ? column - 1 : 0);
}

void diagnose_line(const RunReport& report, std::string_view file, uint64_t line,
                   uint64_t column, std::string_view text, std::string_view excerpt,
                   size_t caret) {
  OutStream* err = begin_diagnostic(report);
  if (err == nullptr) return;
  write_shown(*err, file, report.errors_on_terminal);
  err->put(':');
  err->integer(int64_t(line));
  err->put(':');
  err->integer(int64_t(column));
  err->write(": error: ");
  err->write(text);
  err->put('\n');
  if (report.errors_on_terminal) {
    // A control byte of the dot file could drive the terminal: one '?' in its
    // place keeps the caret under its column.
    for (char c : excerpt) {
      err->put(is_control(c) && c != '\t' ? '?' : c);
    }
  } else {
    err->write(excerpt);
  }
  err->put('\n');
  // A tab keeps its place in the caret line, so the caret stands under the column.
  for (size_t i = 0; i < caret; ++i) {
    // A caret beyond the excerpt's end is reached with blanks.
    err->put(i < excerpt.size() && excerpt[i] == '\t' ? '\t' : ' ');
  }
  err->write("^\n");
  err->end_message();
}

}  // namespace zerb
