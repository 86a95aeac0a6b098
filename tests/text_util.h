// Captures what a writer writes, for tests that compare scene text.
#ifndef ZERB_TESTS_TEXT_UTIL_H_
#define ZERB_TESTS_TEXT_UTIL_H_

#include <functional>
#include <string>

#include "common/out_stream.h"

namespace zerb::testing {

inline std::string text_of(const std::function<void(OutStream&)>& write) {
  std::string s;
  {
    OutStream out(&s);
    write(out);
  }
  return s;
}

}  // namespace zerb::testing

#endif  // ZERB_TESTS_TEXT_UTIL_H_
