// The one place that writes to standard error.
#include "run/diagnostics.h"

#include "run/shown_name.h"

namespace zerb {

namespace {

// Null when the run has no error stream (tests of a single pass).
OutStream* begin(const RunContext& ctx) {
  if (ctx.errors == nullptr) return nullptr;
  if (ctx.console != nullptr) ctx.console->flush();
  return ctx.errors;
}

}  // namespace

void diagnose(const RunContext& ctx, std::string_view text) {
  OutStream* err = begin(ctx);
  if (err == nullptr) return;
  err->write("zerb: ");
  write_shown(*err, text, ctx.errors_on_terminal);
  err->put('\n');
  err->flush();
}

void diagnose_line(const RunContext& ctx, std::string_view file, uint64_t line,
                   uint64_t column, std::string_view text, std::string_view line_text) {
  OutStream* err = begin(ctx);
  if (err == nullptr) return;
  write_shown(*err, file, ctx.errors_on_terminal);
  err->put(':');
  err->integer(int64_t(line));
  err->put(':');
  err->integer(int64_t(column));
  err->write(": error: ");
  err->write(text);
  err->put('\n');
  err->write(line_text);
  err->put('\n');
  // A tab keeps its place in the caret line, so the caret stands under the column.
  for (uint64_t i = 1; i < column && i <= line_text.size(); ++i) {
    err->put(line_text[i - 1] == '\t' ? '\t' : ' ');
  }
  err->write("^\n");
  err->flush();
}

}  // namespace zerb
