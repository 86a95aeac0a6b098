// The whole-scene cases kept as folders under tests/cases, shared by the golden
// test and the render test.
#ifndef ZERB_TESTS_CASES_UTIL_H_
#define ZERB_TESTS_CASES_UTIL_H_

#include <ostream>
#include <string>
#include <vector>

namespace zerb::testing {

struct SceneCase {
  std::string name;               // the folder's name
  std::string dir;                // the folder
  std::vector<std::string> args;  // the case's own arguments, one a line of `args`
};

// Test output names a case by its folder.
inline void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

// Every case folder, sorted by name.
std::vector<SceneCase> load_scene_cases();

// The command line a case runs with: its arguments, then the dot file and scene
// file names, "-i dots.zrb -o scene".
std::vector<std::string> case_command(const SceneCase& c);

// The value of the case's value option `letter` (lower case: 'n', 't'), given as
// "/nName" or as "/n Name", or `fallback`.
std::string case_option_value(const SceneCase& c, char letter, const std::string& fallback);
// True when the case has the option `name` (lower case, without prefix: "v", "bo").
bool case_has_option(const SceneCase& c, const std::string& name);
// True unless the case selects Vivid, PolyRay or POV-Ray 3.7.
bool case_is_povray(const SceneCase& c);
// True when the case selects POV-Ray 3.7 (--pov37).
bool case_is_pov37(const SceneCase& c);

}  // namespace zerb::testing

#endif  // ZERB_TESTS_CASES_UTIL_H_
