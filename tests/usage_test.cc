// Tests of the banner, the usage text and the invalid-option report.
#include "run/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "common/report.h"

namespace zerb {
namespace {

const char kBanner[] = "\nZerbalator [ZERB] 2.2\n";

// The option summary, line by line as it reaches the console.
const std::string kUsage = std::string(kBanner) +
    "Syntax: ZERB [options]\n"
    "Options:\n"
    "/i | o filename > in | output filename: default - ZERB.ZRB | ZERB.POV\n"
    "/v | p1 | p2    > write Vivid | PolyRay output type 1/2\n"
    "/so | co        > write Spheres | Connectors Only\n"
    "/c1             > write cylindrical connectors only\n"
    "/c              > Connect first and final dots\n"
    "/m              > create multiple autonomous composites\n"
    "/#              > precision value of output - default = 6 decimal places\n"
    "/b              > include bounding / extents summary in output\n"
    "/bo             > write bounding / extents data only\n"
    "/qt             > quiet mode\n"
    "/nobjectname    > POV-Ray object/composite name: default - YourThing\n"
    "/ttexture       > POV-Ray texture name: default - ZERB_Texture\n"
    "/s              > write POV-Ray Sphere prims instead of quadric spheres\n"
    "/f#             > POV-Ray bounding Fudge factor - default = 0 %\n"
    "/d              > do not include ZERB #declarations in POV-Ray output\n"
    "/bs             > use (quadric) spheres for POV-Ray bounding; default - boxes\n"
    "/sc             > add POV-Ray pre-texture-application transforms\n";

TEST(Usage, Banner) {
  std::string s;
  {
    OutStream out(&s);
    print_banner(out);
  }
  EXPECT_EQ(s, kBanner);
}

TEST(Usage, Text) {
  std::string s;
  {
    OutStream out(&s);
    print_usage(out);
  }
  EXPECT_EQ(s, kUsage);
}

// The argument is shown as typed, prefix and case kept, and is never read as a format.
TEST(Usage, InvalidOptionReport) {
  const char* const args[] = {"/Xy", "", "-%s%n%d", "dots.txt"};
  for (const char* arg : args) {
    std::string s;
    int code = -1;
    {
      OutStream out(&s);
      try {
        report_invalid_option(out, arg);
      } catch (const RunExit& e) {
        code = e.code;
      }
    }
    EXPECT_EQ(code, 1) << arg;
    EXPECT_EQ(s, kUsage + "ZERB ERR: Invalid option: " + arg + "\n");
  }
}

}  // namespace
}  // namespace zerb

#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

// The binary itself: help in every spelling and the version, on standard output
// alone, with exit code 0; anything else after "--" stays an invalid option.
TEST(UsageProcess, HelpAndVersion) {
  std::string help;
  {
    OutStream out(&help);
    print_help(out);
  }
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, 0, help},
      {{"-h"}, 0, help},
      {{"/h"}, 0, help},
      {{"-H"}, 0, help},
      {{"/?"}, 0, help},
      {{"--version"}, 0, "zerb 2.2\n"},
      {{"--versions"}, 1, testing::usage_text() + "ZERB ERR: Invalid option: --versions\n"},
  };
  for (const Case& c : cases) {
    testing::StdioRun run;
    run.args = c.args;
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  EXPECT_TRUE(testing::list_dir(dir.path()).empty());
}

}  // namespace
}  // namespace zerb
