// Reading the case folders.
#include "cases_util.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "process_util.h"

namespace zerb::testing {

namespace {

// The option text of an argument: without its prefix, in lower case.
std::string option_of(const std::string& arg) {
  // Only one prefix character goes, so "/bo" gives "bo" but "--pov37" gives "-pov37", the spelling
  // the callers below compare with. An argument without a prefix passes through whole.
  std::string o = arg.empty() || (arg[0] != '/' && arg[0] != '-') ? arg : arg.substr(1);
  // tolower is undefined for negative char values, hence the cast to unsigned char.
  for (char& ch : o) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return o;
}

}  // namespace

std::vector<SceneCase> load_scene_cases() {
  std::vector<SceneCase> cases;
  const std::string root = std::string(ZERB_SOURCE_DIR) + "/tests/cases";
  for (const std::string& name : list_dir(root)) {
    SceneCase c;
    c.name = name;
    c.dir = root + "/" + name;
    // Plain files beside the case folders are passed over.
    if (!std::filesystem::is_directory(c.dir)) continue;
    std::istringstream lines(read_file(c.dir + "/args"));
    // A blank line becomes an empty argument, while an empty file gives none.
    for (std::string line; std::getline(lines, line);) c.args.push_back(line);
    cases.push_back(c);
  }
  return cases;
}

std::vector<std::string> case_command(const SceneCase& c) {
  std::vector<std::string> command = c.args;
  for (const char* a : {"-i", "dots.zrb", "-o", "scene"}) command.push_back(a);
  return command;
}

std::string case_option_value(const SceneCase& c, char letter, const std::string& fallback) {
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string o = option_of(c.args[i]);
    if (o.empty() || o[0] != letter) continue;
    const std::string& arg = c.args[i];
    // The option text lacks the prefix but keeps the letter, so for "/nName" the value starts at 6
    // - 5 + 1 = 2. It is cut from the argument itself to keep its capitals. For "/n" the start
    // equals the size, and the next argument is the value.
    const size_t start = arg.size() - o.size() + 1;
    if (start < arg.size()) return arg.substr(start);
    if (i + 1 < c.args.size()) return c.args[i + 1];
  }
  return fallback;
}

bool case_has_option(const SceneCase& c, const std::string& name) {
  return std::any_of(c.args.begin(), c.args.end(),
                     [&](const std::string& a) { return option_of(a) == name; });
}

bool case_is_povray(const SceneCase& c) {
  return std::none_of(c.args.begin(), c.args.end(), [](const std::string& a) {
    // "v" must match whole, but "pr" only as a beginning, so that "/pr2" counts too.
    const std::string o = option_of(a);
    return o == "v" || o.rfind("pr", 0) == 0 || o == "-pov37";
  });
}

bool case_is_pov37(const SceneCase& c) { return case_has_option(c, "-pov37"); }

}  // namespace zerb::testing
