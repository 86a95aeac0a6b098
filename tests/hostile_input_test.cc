// Dot files built to hurt: huge lines and values, floods of blank lines and chain
// breaks, NUL bytes, high bytes and noise, run through the real binary.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format_rows_util.h"
#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::run_zerb_binary;
using testing::run_zerb_stdio;
using testing::StdioRun;
using testing::TempDir;
using testing::write_file;

using namespace std::string_literals;

// 2,097,152 bytes. Each "5 " is two bytes, so repeating it kMegabytes / 2 times fills the same
// length as one run of kMegabytes blanks.
constexpr size_t kMegabytes = 2 << 20;
constexpr int kMillion = 1000000;

// Reserves the whole length first, so the million or so appends in the cases below never
// reallocate the string.
std::string repeated(const std::string& piece, size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Runs zerb on `dots` with `options` and returns the scene, or a note of the
// exit code when the run failed.
std::string scene_of(const TempDir& dir, const std::string& dots,
                     const std::vector<std::string>& options) {
  // Each call overwrites the same dots.zrb and scene.pov in `dir`, so the scene is handed back as
  // a string and two results can be compared after both runs.
  write_file(dir.file("dots.zrb"), dots);
  std::vector<std::string> args = {"/qt", "-i", "dots.zrb", "-o", "scene.pov"};
  args.insert(args.end(), options.begin(), options.end());
  auto r = run_zerb_binary(args, dir.path());
  // The note starts with "exit code", which the caller looks for at the very start of the result.
  // Change both together.
  if (r.exit_code != 0) return "exit code " + std::to_string(r.exit_code) + ": " + r.output;
  return read_file(dir.file("scene.pov"));
}

// Each hostile file gives the same scene as a plain file that means the same.
TEST(HostileInput, HugeFilesMeanWhatTheirPlainFormsMean) {
  struct Case {
    const char* what;
    std::string hostile;
    std::string plain;
    std::vector<std::string> options;
  };
  // The meaning shared by the cases whose extra bytes must count for nothing: two dots on adjacent
  // lines, with no chain break between them.
  const std::string two = "0 0 0 1\n2 0 0 0.5\n";
  // Blank lines are not simply dropped: a million of them must equal one, so those plain forms
  // keep a single blank line between the dots or at the end. Blank lines before the first dot and
  // comment lines must leave no trace, so they are compared with `two` itself. The case without a
  // final line feed also uses `two`, which has one, so a missing line feed must not alter the
  // scene either.
  const std::vector<Case> cases = {
      {"megabytes of blanks before a value",
       "0 0 0 1\n" + std::string(kMegabytes, ' ') + "2 0 0 0.5\n", two, {}},
      {"megabytes of values after the fourth",
       "0 0 0 1 " + repeated("5 ", kMegabytes / 2) + "\n2 0 0 0.5\n", two, {}},
      {"a comment of megabytes", "0 0 0 1\n;" + std::string(kMegabytes, 'x') + "\n2 0 0 0.5\n",
       two, {}},
      {"a last line of megabytes without a line feed",
       "0 0 0 1\n2 0 0 0.5" + std::string(kMegabytes, ' '), two, {}},
      {"a million blank lines before the first dot", std::string(kMillion, '\n') + two, two, {}},
      {"a million blank lines at the end", two + std::string(kMillion, '\n'), two + "\n", {}},
      {"a million blank lines between chains",
       "0 0 0 1\n" + std::string(kMillion, '\n') + "2 0 0 0.5\n", "0 0 0 1\n\n2 0 0 0.5\n",
       {"/m"}},
      {"a million chain breaks", "0 0 0 1\n" + std::string(kMillion, '\n') + "2 0 0 0.5\n",
       "0 0 0 1\n\n2 0 0 0.5\n", {"/v"}},
      {"a million comment lines", "0 0 0 1\n" + repeated(";\n", kMillion) + "2 0 0 0.5\n", two,
       {"/v"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The plain run must be known to have worked before the comparison, or two runs failing with
    // the same message would count as equal scenes. rfind with position 0 matches only at the
    // start of the text.
    const std::string plain = scene_of(dir, c.plain, c.options);
    ASSERT_NE(plain.rfind("exit code", 0), 0u) << plain;
    EXPECT_EQ(scene_of(dir, c.hostile, c.options), plain) << c.what;
  }
}

// The largest values a file may hold, 1e80 (80 nines in plain form), draw a scene
// with no infinity in it in every language; what lies beyond that, or beyond the
// 32-bit numbers of a binary mesh, is refused with a message and writes no scene.
TEST(HostileInput, TheLargestValuesDrawFiniteScenesAndLargerAreRefused) {
  // The formats whose numbers are 32-bit floats refuse 1e80 as they refuse 1e39.
  struct Numbers {
    const char* format;
    // True where the format must refuse the 1e80 file, false where it must draw it.
    bool floats;
  };
  const Numbers numbers[] = {
      {.format = "povray", .floats = false}, {.format = "vivid", .floats = false},
      {.format = "polyray", .floats = false}, {.format = "pov37", .floats = false},
      {.format = "ply", .floats = true},      {.format = "glb", .floats = true},
      {.format = "obj", .floats = false},     {.format = "stl", .floats = true},
      {.format = "html", .floats = true},
  };
  TempDir dir;
  // Coordinates of 1e80 and -1e80 lie 2e80 apart. The square, 4e160, and the cube, 8e240, still
  // fit a double, which ends near 1.8e308, but a fourth power, 1.6e321, would become infinite.
  const std::string largest = "0 0 0 1\n1e80 0 0 1\n1e80 -1e80 1e80 1e80\n-1e80 0 1 0.5\n";
  write_file(dir.file("largest.zrb"), largest);
  std::vector<std::vector<std::string>> drawn = {
      {"/pr2"}, {"/b"}, {"--pov37", "/b"}, {"/c1"}, {"/sc"}, {"/c"}, {"--standalone"},
      {"--pov37", "--standalone"}, {"--simplify", "1%"}};
  // Sorts the formats: those with doubles join `drawn`, those with floats are run here and must
  // refuse. This loop has to come before the one over `drawn`, whose successful runs leave an
  // s.out behind that would break the check that no file was written.
  for (const FormatRow& row : format_rows()) {
    const Numbers* n = testing::expected_for(numbers, row);
    if (n == nullptr) continue;
    if (!n->floats) {
      drawn.push_back(testing::format_args(row));
      continue;
    }
    StdioRun run;
    run.args = {"/qt", "--exponents", "-i", "largest.zrb", "-o", "s.out"};
    for (const std::string& a : testing::format_args(row)) run.args.push_back(a);
    run.dir = dir.path();
    const auto r = run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, 1) << n->format;
    EXPECT_EQ(r.err,
              "zerb: a point of the mesh is beyond what the format's 32-bit numbers hold (about "
              "3.4e38)\n")
        << n->format;
    EXPECT_FALSE(testing::file_exists(dir.file("s.out"))) << n->format;
  }
  for (const std::vector<std::string>& options : drawn) {
    std::vector<std::string> args = {"/qt", "--exponents", "-i", "largest.zrb", "-o", "s.out"};
    args.insert(args.end(), options.begin(), options.end());
    const auto r = run_zerb_binary(args, dir.path());
    // Only the first option labels a failure, so the two sets starting with --pov37 look alike in
    // the message. The empty case is needed because options[0] of an empty vector is undefined.
    const std::string what = options.empty() ? "classic" : options[0];
    // Stops the test on a failed run, since s.out may still hold the scene of the run before and
    // would be searched in its place.
    ASSERT_EQ(r.exit_code, 0) << what << r.output;
    const std::string scene = read_file(dir.file("s.out"));
    // A plain, case-sensitive search of the whole output for the way C and C++ print non-finite
    // numbers. A comment or name in a scene containing "inf" or "nan" would fail it too.
    EXPECT_EQ(scene.find("inf"), std::string::npos) << what;
    EXPECT_EQ(scene.find("nan"), std::string::npos) << what;
  }
  struct Refused {
    const char* what;
    std::string dots;
    std::vector<std::string> options;
    // `out` is matched against the end of standard output only, while `err` must be all of
    // standard error.
    std::string out, err;  // the end of standard output, standard error
  };
  const std::string kWriting = "ZERB ERR: error writing output file\n";
  const std::string kBeyondFloats =
      "zerb: a point of the mesh is beyond what the format's 32-bit numbers hold (about "
      "3.4e38)\n";
  // The first case fails on reading its value, the others on writing, hence kWriting. In the
  // scaled case 1e79 is itself within the limit, but times 100 it is 1e81, past 1e80. The mesh
  // cases use 1e39, about three times the largest float: as a coordinate for PLY, as a negative
  // one for STL, and for GLB as the radius of a dot centred on the origin, so that only the
  // surface points go beyond.
  const Refused refused[] = {
      {"past 1e80", "40 0 0.5 .05\n1e199 0 0 1\n", {"--exponents"},
       "Number too large in X value\n\n     Input file has errors.\n     Please correct "
       "them.\n     Program aborted.\n",
       "dots.zrb:2:1: error: the X value '1e199' is too large (at most 1e80, as in plain "
       "form)\n1e199 0 0 1\n^\n"},
      {"a radius scaled past 1e80", "0 0 0 1\n1 0 0 1e79\n", {"--exponents", "--radius-scale",
       "100"}, kWriting, "zerb: a radius scaled by --radius-scale is beyond 1e80\n"},
      {"PLY past floats", "0 0 0 1\n1e39 0 0 1\n", {"--exponents", "--ply"}, kWriting,
       kBeyondFloats},
      {"GLB past floats", "0 0 0 1e39\n", {"--exponents", "--glb"}, kWriting, kBeyondFloats},
      {"STL past floats", "0 0 0 1\n0 -1e39 0 1\n", {"--exponents", "--stl"}, kWriting,
       kBeyondFloats},
  };
  for (const Refused& c : refused) {
    // All cases share one folder, and scene.out can be tested for absence only because every case
    // here is refused. A case that succeeds would leave its file for the next one.
    write_file(dir.file("dots.zrb"), c.dots);
    StdioRun run;
    run.args = {"/qt", "-i", "dots.zrb", "-o", "scene.out"};
    run.args.insert(run.args.end(), c.options.begin(), c.options.end());
    run.dir = dir.path();
    const auto r = run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_TRUE(r.out.ends_with(c.out)) << c.what << ": " << r.out;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_FALSE(testing::file_exists(dir.file("scene.out"))) << c.what;
  }
}

TEST(HostileInput, AHundredThousandChainBreaks) {
  TempDir dir;
  std::string dots;
  // A blank line after each dot puts every dot in a chain of its own, 200000 lines in all.
  for (int i = 0; i < 100000; ++i) dots += std::to_string(i) + " 0 0 1\n\n";
  write_file(dir.file("dots.zrb"), dots);
  // Runs without /qt, which the other runs in these tests pass, and then looks for the counters in
  // the output.
  auto r = run_zerb_binary({"-i", "dots.zrb", "-o", "scene.pov"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  // 99999 dot steps and as many breaks: no counter wraps.
  EXPECT_NE(r.output.find("\r     199999 dots connected.\n"), std::string::npos);
  // Both numbers are past 65535: a 16-bit counter would show 34464 here and 3391 for the 199999
  // above.
  EXPECT_NE(r.output.find("\r   * Line 100000: "), std::string::npos);
}

TEST(HostileInput, FaultyBytesAreReportedNotRead) {
  struct Case {
    const char* what;
    std::string dots;
    std::string message;
  };
  // The standard fixes the sequence mt19937 gives for a seed, so the noise is the same in each run
  // and a failure can be repeated. The cast keeps the low eight bits of each number, so any byte
  // value can occur, NUL and line feed included.
  std::mt19937 random(12345);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // The NUL case needs the s suffix, which keeps the literal's full length. Without it the string
  // would end at the NUL, leaving "1 1 1 1", an ordinary dot. The noise case expects just the
  // closing line, as which fault is met first depends on the bytes.
  const std::vector<Case> cases = {
      {"a value of thousands of characters", "0 0 0 1\n1 2 3 " + std::string(5000, '7') + "\n",
       "Value longer than 80 characters on this line\n"},
      {"bytes of 128 and more", "0 0 0 1\n\x80\xff 0 0 1\n",
       "Invalid character(s) found on this line\n"},
      {"a NUL byte inside a line", "0 0 0 1\n1 1 1 1\0 garbage\n"s,
       "Invalid character(s) found on this line\n"},
      {"a megabyte of noise", noise, "\n     Program aborted.\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    write_file(dir.file("dots.zrb"), c.dots);
    auto r = run_zerb_binary({"/qt", "-i", "dots.zrb", "-o", "scene.pov"}, dir.path());
    // Exactly 1, the code of an orderly refusal, so a run ended by a crash does not pass as one.
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what;
    // The abort message must also be the last thing printed, so the run did not carry on after
    // reporting the fault.
    EXPECT_TRUE(r.output.ends_with("\n     Program aborted.\n")) << c.what;
  }
}

}  // namespace
}  // namespace zerb
