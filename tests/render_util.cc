// Rendering scene files with POV-Ray 3.7 in the tests.
#include "render_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

namespace zerb::testing {

bool povray_missing(const TempDir& root) {
  // `command -v` is built into the shell, hence /bin/sh; any exit code but 0 counts as missing,
  // even the -1 of a shell killed by a signal.
  return run_process("/bin/sh", {"-c", "command -v povray"}, root.path()).exit_code != 0;
}

void render_in(const TempDir& root, const std::vector<std::string>& dirs,
               const std::string& arguments) {
  std::string jobs;  // one line per folder
  for (const std::string& dir : dirs) jobs += dir + "\n";
  write_file(root.file("jobs"), jobs);
  // Each line of `jobs` replaces {} in a shell of its own. That shell ends with the echo, so a
  // failed render still lets xargs exit with 0: callers must read each `status`. `arguments` lands
  // inside single quotes and must hold none.
  const std::string script = "xargs -P 8 -I{} sh -c 'cd \"{}\" && povray " + arguments +
                             " -D > log 2>&1; echo $? > status' < jobs";
  ASSERT_EQ(run_process("/bin/sh", {"-c", script}, root.path()).exit_code, 0);
}

namespace {

// Skips white space and comment lines, then reads a decimal number of the header.
bool read_header_number(const std::string& data, size_t& at, int& value) {
  // White space and comments may alternate, so the loop ends only at a byte that is neither, or at
  // the end.
  for (;;) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    if (at >= data.size() || data[at] != '#') break;
    while (at < data.size() && data[at] != '\n') ++at;
  }
  // A sign is refused here, so a value read is built from digits alone; `at` ends on the byte
  // after the last digit.
  if (at >= data.size() || !std::isdigit(static_cast<unsigned char>(data[at]))) return false;
  value = 0;
  while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) {
    value = value * 10 + (data[at++] - '0');
  }
  return true;
}

}  // namespace

bool read_ppm(const std::string& bytes, Ppm& picture) {
  size_t at = 2;
  Ppm& p = picture;
  if (!bytes.starts_with("P6") || !read_header_number(bytes, at, p.width) ||
      !read_header_number(bytes, at, p.height) || !read_header_number(bytes, at, p.maxval) ||
      p.maxval < 1 || p.maxval > 65535) {
    return false;
  }
  // Only one is skipped, since the first sample may itself have the value of a white space
  // character.
  ++at;  // the one white space character before the samples
  const size_t sample_bytes = p.maxval < 256 ? 1 : 2;
  const size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3;
  if (bytes.size() - at != count * sample_bytes) return false;
  p.samples.resize(count);
  // Two-byte samples come high byte first: bytes 1 and 2 give 1 * 256 + 2 = 258. The casts keep
  // bytes of 128 or more from turning negative.
  for (size_t i = 0; i < count; ++i) {
    const size_t k = at + i * sample_bytes;
    int v = static_cast<unsigned char>(bytes[k]);
    if (sample_bytes == 2) v = v * 256 + static_cast<unsigned char>(bytes[k + 1]);
    p.samples[i] = v;
  }
  return true;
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
