// The generation pass run in process over dots held in memory, for the tests.
#ifndef ZERB_TESTS_PASS_UTIL_H_
#define ZERB_TESTS_PASS_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/settings.h"
#include "formats/format_sink.h"
#include "pass/generate.h"

namespace zerb {

// The texts of a pass, and what it left.
struct PassRun {
  std::string scene;
  std::string console;
  int64_t dot_counter = 0;
  Collapse collapse;
};

// The pass over `dots` with the settings `s`, long lines held up to `max_held`
// bytes, its shapes shared out as `plan` says.
PassRun run_pass(const std::string& dots, const RunSettings& s, size_t max_held = SIZE_MAX,
                 ShapePlan plan = ShapePlan{});

}  // namespace zerb

#endif  // ZERB_TESTS_PASS_UTIL_H_
