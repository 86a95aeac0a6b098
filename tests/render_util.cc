// Rendering scene files with POV-Ray 3.7 in the tests.
#include "render_util.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zerb::testing {

bool povray_missing(const TempDir& root) {
  return run_process("/bin/sh", {"-c", "command -v povray"}, root.path()).exit_code != 0;
}

void render_in(const TempDir& root, const std::vector<std::string>& dirs,
               const std::string& arguments) {
  std::string jobs;  // one line per folder
  for (const std::string& dir : dirs) jobs += dir + "\n";
  write_file(root.file("jobs"), jobs);
  const std::string script = "xargs -P 8 -I{} sh -c 'cd \"{}\" && povray " + arguments +
                             " -D > log 2>&1; echo $? > status' < jobs";
  ASSERT_EQ(run_process("/bin/sh", {"-c", script}, root.path()).exit_code, 0);
}

std::vector<std::string> warnings_in(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Warning") != std::string::npos &&
        line.find("Warning Stream") == std::string::npos) {
      found.push_back(line);
    }
  }
  return found;
}

}  // namespace zerb::testing
