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
// alone, with exit code 0; anything else after "--" stays an invalid option, the
// nearest long option and where they are listed said on standard error.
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
    std::string err = "";
  };
  const Case cases[] = {
      {{"--help"}, 0, help},
      {{"-h"}, 0, help},
      {{"/h"}, 0, help},
      {{"-H"}, 0, help},
      {{"/?"}, 0, help},
      {{"--version"}, 0, "zerb 2.2\n"},
      {{"--versions"}, 1, testing::usage_text() + "ZERB ERR: Invalid option: --versions\n",
       "zerb: note: did you mean --version?\n"
       "zerb: note: zerb --help lists the long options as well\n"},
  };
  for (const Case& c : cases) {
    testing::StdioRun run;
    run.args = c.args;
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  EXPECT_TRUE(testing::list_dir(dir.path()).empty());
}

}  // namespace
}  // namespace zerb

namespace zerb {
namespace {

// An option fault that writes the usage ends, on standard error, with the line that
// points at --help, after the nearest long option to a misspelt one; standard output
// keeps its bytes. Faults without the usage, and a bare command line, add nothing.
TEST(UsageProcess, OptionFaultsPointAtHelp) {
  const std::string usage = testing::usage_text();
  const std::string help = "zerb: note: zerb --help lists the long options as well\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"--colour", "rgb"}, usage + "ZERB ERR: Invalid option: --colour\n",
       "zerb: note: did you mean --color?\n" + help},
      {{"/qt", "--sied", "12"}, usage + "ZERB ERR: Invalid option: --sied\n",
       "zerb: note: did you mean --sides?\n" + help},
      {{"--colour=rgb"}, usage + "ZERB ERR: Invalid option: --colour=rgb\n",
       "zerb: note: did you mean --color?\n" + help},
      {{"/x"}, usage + "ZERB ERR: Invalid option: /x\n", help},
      {{"--v"}, usage + "ZERB ERR: Invalid option: --v\n", help},
      {{"--pov37=1"}, usage + "ZERB ERR: Invalid option: --pov37=1\n", help},
      {{"/qt", "/o"}, usage + "ZERB ERR: Missing output filename", help},
      {{"--color"}, usage + "ZERB ERR: Missing value for --color\n", help},
      {{}, usage, ""},
      {{"/c", "/m"}, "\nZERB ERR: /m and /c parameters cannot be combined\n", ""},
      {{"/b", "/b"}, "ZERB ERR: /B parameter specified more than once\n", ""},
      {{"--sides", "2"}, "ZERB ERR: Invalid --sides: '2'; use a whole number from 3 to 256\n",
       ""},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    testing::StdioRun run;
    run.args = c.args;
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    const std::string context = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.exit_code, c.args.empty() ? 0 : 1) << context;
    EXPECT_EQ(r.out, c.out) << context;
    EXPECT_EQ(r.err, c.err) << context;
  }
}

}  // namespace
}  // namespace zerb
