// The frame number of an output name: the forms read, what each frame is named,
// and every other % refused.
#include "run/frame_names.h"

#include <gtest/gtest.h>

namespace zerb {
namespace {

TEST(FrameNames, NumberedNames) {
  struct Case {
    std::string name;
    uint64_t number;
    std::string expected;
  };
  const Case cases[] = {
      {"frame%04d.pov", 7, "frame0007.pov"},
      {"frame%04d.pov", 123456, "frame123456.pov"},
      {"f%d.pov", 12, "f12.pov"},
      {"%d", 3, "3"},
      {"a%%b%03d%%.stl", 12, "a%b012%.stl"},
      {"dir%%/f%012d", 1, "dir%/f000000000001"},
      // No number: the name as it reads.
      {"plain.pov", 5, "plain.pov"},
      {"100%%.pov", 5, "100%.pov"},
  };
  for (const Case& c : cases) {
    std::string fault;
    const auto names = read_frame_names(c.name, fault);
    ASSERT_TRUE(names) << c.name << ": " << fault;
    EXPECT_EQ(frame_name(*names, c.number), c.expected) << c.name;
  }
}

TEST(FrameNames, EveryOtherPercentIsRefused) {
  struct Case {
    std::string name;
    std::string at;  // the fault's place, as it names it
  };
  const Case cases[] = {
      {"f%s.pov", "a '%' at character 2"},
      {"f%n", "a '%' at character 2"},
      {"f%4d.pov", "a '%' at character 2"},
      {"f%0d.pov", "a '%' at character 2"},
      {"f%-4d", "a '%' at character 2"},
      {"f%ld", "a '%' at character 2"},
      {"f%021d", "a '%' at character 2"},
      {"f%", "a '%' at character 2"},
      {"%%%", "a '%' at character 3"},
      {"f%d_%04d", "a second frame number at character 5"},
  };
  for (const Case& c : cases) {
    std::string fault;
    EXPECT_FALSE(read_frame_names(c.name, fault)) << c.name;
    EXPECT_NE(fault.find("'" + c.name + "' holds " + c.at), std::string::npos)
        << c.name << ": " << fault;
  }
}

}  // namespace
}  // namespace zerb
