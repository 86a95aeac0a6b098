// The checking pass of an SWC file, which also indexes it: every line is read
// once and tested, and the samples are kept as trees for the generation pass.
#ifndef ZERB_INPUT_SWC_CHECK_H_
#define ZERB_INPUT_SWC_CHECK_H_

#include "input/line_reader.h"
#include "input/swc_tree.h"
#include "common/report.h"
#include "common/settings.h"

namespace zerb {

// Reads the SWC file from `reader`'s start (and has it keep a long line's seven
// values in its short form), reporting each faulty line on
// report.console and in a diagnostic, as the dot file's checks do. A line's values
// are checked first, as the file is read; then the ids and parents: a repeated id,
// a parent that names no sample, and a sample that is its own ancestor (every
// sample of the cycle is reported). Returns the trees when the file passed, none
// for a file without samples; otherwise writes the closing verdict and throws
// RunExit{1}. A failed read throws InputReadError, a file that changes between
// its reads InputChanged.
//
// The trees keep what `kept` says. The memory is that of SwcTree, 48 bytes a sample
// at most on the way, faults or none, and 44 where the ids go up and every parent
// stands before its child: the file is read once to count its samples and once to
// keep them, and a third time only to report faults of ids and parents.
SwcTree read_swc_file(const RunSettings& settings, const RunReport& report, LineReader& reader,
                      SwcKept kept);

}  // namespace zerb

#endif  // ZERB_INPUT_SWC_CHECK_H_
