// Tests of how file names are shown on a terminal and elsewhere.
#include "common/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace zerb {
namespace {

std::string shown(std::string_view text, bool on_terminal) {
  std::string s;
  OutStream out(&s);
  write_shown(out, text, on_terminal);
  out.flush();
  return s;
}

TEST(ShownName, ControlBytesEscapedOnATerminalOnly) {
  struct Case {
    std::string name, on_terminal;
  };
  const Case cases[] = {
      {"plain name.zrb", "plain name.zrb"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},
      {std::string("\0\t\n\r\x1f\x7f", 6), "\\x00\\x09\\x0a\\x0d\\x1f\\x7f"},
      {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},  // bytes of 128 and more are not controls
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.name, true), c.on_terminal);
    EXPECT_EQ(shown(c.name, false), c.name);
  }
}

}  // namespace
}  // namespace zerb
