// Rendering scene files with POV-Ray 3.7 in the tests: many at once, and reading its log.
#ifndef ZERB_TESTS_RENDER_UTIL_H_
#define ZERB_TESTS_RENDER_UTIL_H_

#include <string>
#include <vector>

#include "process_util.h"

namespace zerb::testing {

// True when there is no povray to run; the render tests then skip.
bool povray_missing(const TempDir& root);

// Runs "povray `arguments` -D" in each of `dirs`; each leaves its messages in `log`
// and its exit status in `status`. A render spends most of its time starting up,
// so eight run at a time.
void render_in(const TempDir& root, const std::vector<std::string>& dirs,
               const std::string& arguments);

// A picture read from a binary PPM (P6, as +FP writes it): three samples a pixel,
// row by row, each from 0 to `maxval`.
struct Ppm {
  int width = 0;
  int height = 0;
  int maxval = 0;
  std::vector<int> samples;
};

// False unless `bytes` is a whole P6 file.
bool read_ppm(const std::string& bytes, Ppm& picture);

// The lines of a POV-Ray log that hold a warning; its list of settings names the
// warning stream, which is none.
std::vector<std::string> warnings_in(const std::string& log);

}  // namespace zerb::testing

#endif  // ZERB_TESTS_RENDER_UTIL_H_
