// The low-precision warning, in words.
#include "run/collapse_warning.h"

#include "common/diagnostics.h"

namespace zerb {

// Builds one warning line piece by piece on the error stream from the counts of collapsed shapes,
// and writes nothing when both are zero.
void warn_collapse(const RunReport& report, int precision, const Collapse& c) {
  if (c.connectors == 0 && c.spheres == 0) return;
  OutStream* err = begin_diagnostic(report);
  if (err == nullptr) return;
  err->write("zerb: warning: at precision ");
  err->integer(precision);
  err->write(", ");
  const auto count = [&](int64_t n, const char* one, const char* many) {
    err->integer(n);
    err->write(n == 1 ? one : many);
  };
  if (c.connectors > 0) count(c.connectors, " connector", " connectors");
  if (c.connectors > 0 && c.spheres > 0) err->write(" and ");
  if (c.spheres > 0) count(c.spheres, " sphere", " spheres");
  // The verb follows the sum of both kinds: one connector and one sphere make 2, so "collapse".
  err->write(c.connectors + c.spheres == 1 ? " collapses" : " collapse");
  err->write(" when rounded");
  // With 10 or more needed, the line ends without advice.
  if (c.needed <= 9) {
    err->write("; use /");
    err->integer(c.needed);
    err->write(" or more");
  }
  err->put('\n');
  err->flush();
}

}  // namespace zerb
