// The warning at the end of a run whose precision destroyed shapes.
#ifndef ZERB_RUN_COLLAPSE_WARNING_H_
#define ZERB_RUN_COLLAPSE_WARNING_H_

#include "common/report.h"
#include "writers/collapse.h"

namespace zerb {

// Once, at the end of a run: "zerb: warning: at precision P, N connectors collapse
// when rounded; use /Q or more", when `collapse` counted any shape.
void warn_collapse(const RunReport& report, int precision, const Collapse& collapse);

}  // namespace zerb

#endif  // ZERB_RUN_COLLAPSE_WARNING_H_
