// The one place that writes to standard error.
#include "run/diagnostics.h"

#include "input/char_class.h"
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
  err->write(diagnostic_line(ctx, text));
  err->flush();
}

std::string diagnostic_line(const RunContext& ctx, std::string_view text) {
  std::string line;
  {
    OutStream out(&line, text.size() + 16);
    out.write("zerb: ");
    write_shown(out, text, ctx.errors_on_terminal);
    out.put('\n');
  }
  return line;
}

void warn_collapse(const RunContext& ctx) {
  const Collapse& c = ctx.collapse;
  if (c.connectors == 0 && c.spheres == 0) return;
  OutStream* err = begin(ctx);
  if (err == nullptr) return;
  err->write("zerb: warning: at precision ");
  err->integer(ctx.settings.precision);
  err->write(", ");
  const auto count = [&](int64_t n, const char* one, const char* many) {
    err->integer(n);
    err->write(n == 1 ? one : many);
  };
  if (c.connectors > 0) count(c.connectors, " connector", " connectors");
  if (c.connectors > 0 && c.spheres > 0) err->write(" and ");
  if (c.spheres > 0) count(c.spheres, " sphere", " spheres");
  err->write(c.connectors + c.spheres == 1 ? " collapses" : " collapse");
  err->write(" when rounded");
  if (c.needed <= 9) {
    err->write("; use /");
    err->integer(c.needed);
    err->write(" or more");
  }
  err->put('\n');
  err->flush();
}

void diagnose_line(const RunContext& ctx, std::string_view file, uint64_t line,
                   uint64_t column, std::string_view text, std::string_view line_text) {
  diagnose_line(ctx, file, line, column, text, line_text, column > 0 ? column - 1 : 0);
}

void diagnose_line(const RunContext& ctx, std::string_view file, uint64_t line,
                   uint64_t column, std::string_view text, std::string_view excerpt,
                   size_t caret) {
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
  if (ctx.errors_on_terminal) {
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
    err->put(i < excerpt.size() && excerpt[i] == '\t' ? '\t' : ' ');
  }
  err->write("^\n");
  err->flush();
}

}  // namespace zerb
