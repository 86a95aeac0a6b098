// Tests of the generation pass run in process: console bytes, steps and groups,
// read errors, and the cost of chain breaks.
#include "pass/generate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

#include "formats/format_sink.h"
#include "pass_util.h"

namespace zerb {
namespace {

// The carriage return goes back to the start of the line and the blanks wipe what stood there. The
// cursor is then left after the blanks, so text printed next needs a return of its own, as
// summary() has.
std::string cr_blanks(size_t n) { return "\r" + std::string(n, ' '); }

// Progress for a count of n, with its wipe: step_progress(2) reads "Connecting dot 2 to dot 3",
// then a return and 36 blanks. The closing connector's progress lacks this wipe, so its test
// spells that text out.
std::string step_progress(int64_t n) {
  return "\r     Connecting dot " + std::to_string(n) + " to dot " + std::to_string(n + 1) +
         cr_blanks(36);
}

// The run's last console text. It wipes 72 columns first, so it reads the same whether or not the
// progress before it wiped itself.
std::string summary(int64_t n, const char* what = " dots connected.\n") {
  return cr_blanks(72) + "\r     " + std::to_string(n) + what;
}

// Everything after the last line of the declarations: the scene proper.
std::string body_of(const std::string& scene) {
  // The rule with its blank line ends each block it closes, so the search runs from the back: only
  // the last one is followed by the scene proper.
  const std::string rule =
      "/*----------------------------------------------------------------------------*/\n\n";
  const size_t at = scene.rfind(rule);
  // Without a rule the whole scene comes back, so a failed search in a test still has text to
  // print.
  return at == std::string::npos ? scene : scene.substr(at + rule.size());
}

// The first dot alone makes no progress text. The second brings the count to 2 and prints step 2,
// the same number the summary then gives.
TEST(GeneratePass, TwoDotConsoleBytes) {
  PassRun r = run_pass("0 0 0 1\n2 0 0 1\n", RunSettings{});
  EXPECT_EQ(r.console, cr_blanks(79) + step_progress(2) + summary(2));
}

// A line of blanks counts as empty, so this input has no dot. The scene must stay empty to the
// byte, with no declarations, and only the message depends on quiet.
TEST(GeneratePass, NoDotLineWritesNothingToTheScene) {
  for (bool quiet : {false, true}) {
    RunSettings s;
    s.quiet = quiet;
    PassRun r = run_pass("\n; only a comment\n   \n", s);
    EXPECT_EQ(r.scene, "");
    EXPECT_EQ(r.console, quiet ? "" : "\n     No data found!\n");
  }
  EXPECT_EQ(run_pass("", RunSettings{}).console, "\n     No data found!\n");
}

// When a break joins the chains, each blank line with a dot somewhere after it counts as a step:
// three dots, a blank line and two dots give 6. When it starts a new chain only the dots count,
// giving 5. Comments and trailing blank lines never count.
TEST(GeneratePass, StepsCountedAcrossBreaksAndComments) {
  struct Case {
    const char* name;
    const char* dots;
    bool multiple_composites;
    int64_t shown;  // the count in the summary
  };
  const Case cases[] = {
      {"a single dot", "1 1 1 1\n", false, 1},
      {"leading blank and comment lines play no part", "\n; c\n\n1 1 1 1\n2 1 1 1\n", false,
       2},
      {"blank lines only at the end make no step", "1 1 1 1\n2 1 1 1\n\n; c\n\n", false, 2},
      {"one break joins the chains", "1 0 0 1\n2 0 0 1\n3 0 0 1\n\n4 0 0 1\n5 0 0 1\n",
       false, 6},
      {"one break starts a new chain", "1 0 0 1\n2 0 0 1\n3 0 0 1\n\n4 0 0 1\n5 0 0 1\n",
       true, 5},
      {"two blank lines are two breaks", "1 0 0 1\n2 0 0 1\n\n\n3 0 0 1\n", false, 5},
      {"two blank lines are one break with a new chain", "1 0 0 1\n2 0 0 1\n\n\n3 0 0 1\n",
       true, 3},
      {"a comment inside a break", "1 0 0 1\n\n; c\n\n; c\n2 0 0 1\n", false, 4},
      {"a comment inside a break, new chain", "1 0 0 1\n\n; c\n\n; c\n2 0 0 1\n", true, 2},
      {"a break after the first dot", "1 0 0 1\n\n2 0 0 1\n", false, 3},
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.multiple_composites = c.multiple_composites;
    PassRun r = run_pass(c.dots, s);
    const std::string tail = summary(c.shown);
    // Guards the subtraction below: with a console shorter than the tail the unsigned difference
    // would wrap and substr would throw, hiding which case failed.
    ASSERT_GE(r.console.size(), tail.size()) << c.name;
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail) << c.name;
    EXPECT_EQ(r.dot_counter, c.shown) << c.name;
  }
}

TEST(GeneratePass, ClosingConnectorProgressShowsTheCountBeforeItGrows) {
  RunSettings s;
  s.close_chain = true;
  PassRun r = run_pass("0 0 0 1\n2 0 0 1\n2 2 0 1\n", s);
  // Three dots leave the count at 3, so the closing connector repeats "dot 3 to dot 4" before the
  // count grows to the 4 of the summary. No 36-blank wipe follows it.
  EXPECT_EQ(r.console, cr_blanks(79) + step_progress(2) + step_progress(3) +
                           "\r     Connecting dot 3 to dot 4" + summary(4));
  // Quiet runs do not count the closing connector.
  s.quiet = true;
  EXPECT_EQ(run_pass("0 0 0 1\n2 0 0 1\n2 2 0 1\n", s).dot_counter, 3);
}

// No closing connector is due when the last dot already lies on the first. A single dot is its own
// first and last. In the second run the last dot matches although its radius is 3 and its zeros
// are written 0.0 and -0, so the count stays 3.
TEST(GeneratePass, ClosingConnectorComparesPositionsOnly) {
  RunSettings s;
  s.close_chain = true;
  EXPECT_EQ(run_pass("0 0 0 1\n", s).console, cr_blanks(79) + summary(1));
  PassRun r = run_pass("0 0 0 1\n2 0 0 1\n0 0.0 -0 3\n", s);
  EXPECT_EQ(r.console, cr_blanks(79) + step_progress(2) + step_progress(3) + summary(3));
}

TEST(GeneratePass, BoundsOnlySummary) {
  RunSettings s;
  s.bounds_only = true;
  // Three dots and the blank line between them make 4 steps, as in a drawn scene; only the wording
  // of the summary differs.
  PassRun r = run_pass("0 0 0 1\n2 0 0 1\n\n3 0 0 1\n", s);
  EXPECT_EQ(r.console, cr_blanks(79) + step_progress(2) + step_progress(3) +
                           step_progress(4) + summary(4, " bounds written.\n"));
}

// A break right after the first dot keeps the first dot as the start of the next
// connector and as the only dot of the new group so far.
TEST(GeneratePass, BreakAfterTheFirstDotKeepsTheFirstDot) {
  // With radius 1 the first dot alone spans 4 to 6. The second group holds it and the dot at 7, so
  // x runs from 4 to 8; had the first dot been dropped, that box would start at 6.
  PassRun r = run_pass("5 5 5 1\n\n7 5 5 1\n", RunSettings{});
  const std::string body = body_of(r.scene);
  EXPECT_NE(body.find("      bounded_by { box { < 4 4 4 > < 6 6 6 > } }\n   }\n\n"
                      "   composite {\n"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("      bounded_by { box { < 4 4 4 > < 8 6 6 > } }\n   }\n\n"
                      "   bounded_by { box { < 4 4 4 > < 8 6 6 > } }\n}\n"),
            std::string::npos)
      << body;
}

// The groups of a file of random blank, comment and dot lines, by the rewinding
// algorithm over the lines held in memory: the group bounds in the order written.
std::vector<std::string> expected_group_bounds(const std::vector<std::string>& lines,
                                               bool multiple_composites, bool& any) {
  // Whole numbers suffice because the random files hold nothing else, and they let text() build
  // the bounds without any rounding or number format to match.
  struct Dot {
    int x, y, z, r;
  };
  auto parse = [](const std::string& l) {
    Dot d{};
    sscanf(l.c_str(), "%d %d %d %d", &d.x, &d.y, &d.z, &d.r);
    return d;
  };
  // A blank line must be truly empty here. The caller keeps the bare form in lines and adds white
  // space only to the text given to the pass.
  auto kind = [](const std::string& l) { return l.empty() ? 'b' : l[0] == ';' ? 'c' : 'd'; };
  struct Box {
    int lo[3], hi[3];
  };
  auto box_of = [](const Dot& d) {
    return Box{{d.x - d.r, d.y - d.r, d.z - d.r}, {d.x + d.r, d.y + d.r, d.z + d.r}};
  };
  auto text = [](const Box& b) {
    return "bounded_by { box { < " + std::to_string(b.lo[0]) + " " + std::to_string(b.lo[1]) +
           " " + std::to_string(b.lo[2]) + " > < " + std::to_string(b.hi[0]) + " " +
           std::to_string(b.hi[1]) + " " + std::to_string(b.hi[2]) + " > } }";
  };
  // One entry per finished group. A group is finished at a blank line with a dot after it, and at
  // the end of the file.
  std::vector<std::string> out;
  size_t i = 0;
  while (i < lines.size() && kind(lines[i]) != 'd') ++i;
  // Tells the caller whether there was a dot at all, since a file without one must give an empty
  // scene.
  any = i < lines.size();
  if (!any) return out;
  Dot cur = parse(lines[i++]);
  Box group = box_of(cur);
  while (i < lines.size()) {
    const std::string& l = lines[i++];
    if (kind(l) == 'c') continue;
    if (kind(l) == 'd') {
      Box d = box_of(parse(l));
      for (int a = 0; a < 3; ++a) {
        group.lo[a] = std::min(group.lo[a], d.lo[a]);
        group.hi[a] = std::max(group.hi[a], d.hi[a]);
      }
      continue;
    }
    // Looks ahead for the next dot without moving i, so the lines between can still be read in
    // turn. If none is left, the blank lines are trailing and the current group stays open until
    // the end.
    size_t j = i;
    while (j < lines.size() && kind(lines[j]) != 'd') ++j;
    if (j == lines.size()) break;
    out.push_back(text(group));
    if (multiple_composites) {
      // Going on after the found dot swallows the rest of the break, so a run of blank lines is
      // one break. In the other branch i stays put and each further blank line breaks again: A,
      // blank, blank, B gives the groups A, A and A with B, against A and B here.
      cur = parse(lines[j]);
      i = j + 1;
    } else {
      // The last dot before the blank line begins the next group.
      size_t k = i - 1;
      while (kind(lines[k]) != 'd') --k;
      // The backward search cannot pass the start of the file, since a dot was read before this
      // loop began.
      cur = parse(lines[k]);
    }
    group = box_of(cur);
  }
  out.push_back(text(group));
  return out;
}

TEST(GeneratePass, GroupsOfRandomFilesMatchTheRewindingAlgorithm) {
  // A fixed seed makes a failure repeat on the next run.
  std::mt19937 rng(20261222);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines;
    std::string dots;
    // From 0 to 29 lines, so files with no line or no dot come up too and exercise the empty
    // scene.
    const int n = static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) {
      const unsigned pick = rng() % 10;
      // Of ten picks, three give a blank line, one a comment and six a dot, which makes breaks
      // frequent and often several lines long.
      std::string l;
      if (pick < 3) {
        l = "";
      } else if (pick < 4) {
        l = "; note";
      } else {
        // Coordinates run from -10 to 10 and radii from 1 to 3. The cast comes before the
        // subtraction because the generator's values are unsigned and would wrap below zero.
        l = std::to_string(static_cast<int>(rng() % 21) - 10) + " " +
            std::to_string(static_cast<int>(rng() % 21) - 10) + " " +
            std::to_string(static_cast<int>(rng() % 21) - 10) + " " +
            std::to_string(1 + rng() % 3);
      }
      lines.push_back(l);
      // About half of the blank lines reach the pass as two spaces and a tab, while the expected
      // result is worked out from the empty form. The two must be treated alike.
      dots += (pick < 3 && rng() % 2 ? "  \t" : "") + l + "\n";
    }
    for (bool multiple : {false, true}) {
      RunSettings s;
      s.multiple_composites = multiple;
      s.quiet = true;
      PassRun r = run_pass(dots, s);
      bool any = false;
      const std::vector<std::string> want = expected_group_bounds(lines, multiple, any);
      std::vector<std::string> got;
      // Six blanks of indent pick out the group bounds. The bound of the whole scene is indented
      // by three and so is not matched.
      const std::string key = "      bounded_by { ";
      for (size_t at = r.scene.find(key); at != std::string::npos;
           at = r.scene.find(key, at + 1)) {
        // Drops the indent and stops before the line's end, leaving the same form that text()
        // builds.
        got.push_back(r.scene.substr(at + 6, r.scene.find('\n', at) - at - 6));
      }
      EXPECT_EQ(got, want) << "multiple " << multiple << " file:\n" << dots;
      if (!any) {
        EXPECT_EQ(r.scene, "");
      }
    }
  }
}

// A sink that writes down what it is told, dots by their x.
class TraceSink final : public ShapeSink {
 public:
  explicit TraceSink(bool needs_breaks) : needs_breaks_(needs_breaks) {}

  bool needs_breaks() const override { return needs_breaks_; }
  void begin(const DotPoint& first, bool has_breaks) override {
    trace += "begin " + x(first) + (has_breaks ? " breaks" : "") + "; ";
  }
  void sphere(const DotPoint& d) override { trace += "sphere " + x(d) + "; "; }
  void step(const DotPoint& prev, const DotPoint& cur, StepPlace place) override {
    trace += "step " + x(prev) + ">" + x(cur) + (place.first ? " first" : "") +
             (place.closing ? " closing" : "") + "; ";
  }
  void group_break(const SceneExtents& ended, const DotPoint& next) override {
    trace += "break " + x(ended.min_x) + ".." + x(ended.max_x) + " then " + x(next) + "; ";
  }
  Collapse end(const SceneExtents& group, const SceneExtents& scene, bool has_breaks) override {
    trace += "end " + x(group.min_x) + ".." + x(group.max_x) + " of " + x(scene.min_x) + ".." +
             x(scene.max_x) + (has_breaks ? " breaks" : "");
    return {};
  }

  std::string trace;

 private:
  // Cuts to a whole number, which keeps the traces short; the dots and radii used with this sink
  // are whole, so nothing is lost.
  static std::string x(double v) { return std::to_string(static_cast<int>(v)); }
  static std::string x(const DotPoint& d) { return x(d.x); }
  const bool needs_breaks_;
};

// What the pass tells its sink: which shapes are drawn, where groups break and with
// which dot the next begins, the extents, and the blank lines known only to a sink
// that needs them.
TEST(GeneratePass, TellsTheSinkWhatIsDrawn) {
  struct Case {
    const char* name;
    const char* dots;
    void (*set)(RunSettings&);
    bool needs_breaks;
    const char* trace;
  };
  // With radius 1 the dots at 10 and 20 span 9 to 21. After a joining break the last group runs
  // from dot 20 to dot 30, hence 19..31, while the scene keeps 9..31.
  const char* const kTwoChains = "10 0 0 1\n20 0 0 1\n\n30 0 0 1\n";
  const Case cases[] = {
      {"a break joins the chains", kTwoChains, [](RunSettings&) {}, false,
       "begin 10; step 10>20 first; sphere 20; break 9..21 then 20; step 20>30; sphere 30; "
       "end 19..31 of 9..31"},
      {"a sink told of the breaks", kTwoChains, [](RunSettings&) {}, true,
       "begin 10 breaks; step 10>20 first; sphere 20; break 9..21 then 20; step 20>30; "
       "sphere 30; end 19..31 of 9..31 breaks"},
      {"/m starts the next chain with its sphere", kTwoChains,
       [](RunSettings& s) { s.multiple_composites = true; }, false,
       "begin 10; step 10>20 first; sphere 20; break 9..21 then 30; sphere 30; "
       "end 29..31 of 9..31"},
      {"/m /co starts it without", kTwoChains,
       [](RunSettings& s) { s.multiple_composites = s.connectors_only = true; }, false,
       "begin 10; step 10>20 first; break 9..21 then 30; end 29..31 of 9..31"},
      {"/so draws no connector", kTwoChains, [](RunSettings& s) { s.spheres_only = true; },
       false, "begin 10; sphere 20; break 9..21 then 20; sphere 30; end 19..31 of 9..31"},
      {"/bo draws nothing", kTwoChains, [](RunSettings& s) { s.bounds_only = true; }, false,
       "begin 10; break 9..21 then 20; end 19..31 of 9..31"},
      {"/c closes the chain", "10 0 0 1\n20 0 0 1\n30 0 0 1\n",
       [](RunSettings& s) { s.close_chain = true; }, false,
       "begin 10; step 10>20 first; sphere 20; step 20>30; sphere 30; step 30>10 closing; "
       "end 9..31 of 9..31"},
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.quiet = true;
    c.set(s);
    std::string console_text;
    OutStream console(&console_text);
    RunReport report;
    report.console = &console;
    LineReader reader(c.dots);
    TraceSink sink(c.needs_breaks);
    draw_dots(s, report, PassSetup{}, reader, reader.measure_longest_line(), sink);
    EXPECT_EQ(sink.trace, c.trace) << c.name;
  }
}

TEST(GeneratePass, ReadErrorIsNotTheEndOfTheFile) {
  // Reading a directory fails: the pass must pass the error on, not report no data.
  const int fd = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string console_text, scene_text;
  OutStream console(&console_text);
  OutStream scene(&scene_text);
  RunReport report;
  report.console = &console;
  LineReader reader(fd);
  // The longest line is given as a number, so no measuring read comes first and the error is met
  // by the pass itself.
  EXPECT_THROW(generate_scene(RunSettings{}, report, PassSetup{}, reader, 100, scene),
               InputReadError);
  // Text still held in the stream would escape the search below, so it is flushed first.
  console.flush();
  EXPECT_EQ(console_text.find("No data"), std::string::npos);
  close(fd);
}

// Going back after each look-ahead by re-reading from the start, or looking ahead
// again from every blank line of a long run, would take minutes here.
TEST(GeneratePass, ChainBreaksCostLinearTime) {
  std::string dots = "0 0 0 1\n";
  // One very long break: each of its blank lines has to look past all the others to find the next
  // dot, unless the result of the look-ahead is kept.
  dots.append(200000, '\n');
  dots += "1 0 0 1\n";
  // Many short breaks, each with a comment after the blank line. The last one has no dot after it
  // and so makes no step.
  for (int i = 0; i < 20000; ++i) dots += std::to_string(i % 50) + " 1 0 1\n\n; c\n";
  dots += "; the end\n";
  for (bool multiple : {false, true}) {
    RunSettings s;
    s.quiet = true;
    s.multiple_composites = multiple;
    const auto start = std::chrono::steady_clock::now();
    PassRun r = run_pass(dots, s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    // With new chains only dots count: 1 + 1 + 20000 = 20002. Joined, the 200000 blank lines count
    // as well, and so do the 19999 between the later dots: 240001 in all.
    EXPECT_EQ(r.dot_counter, multiple ? 1 + 1 + 1 + 19999 : 1 + 200000 + 1 + 2 * 19999 + 1);
  }
}

// Lines longer than the reader holds, read in their short form, give the scene and
// the console of the lines read whole, chain breaks and look-aheads included.
TEST(GeneratePass, ShortFormsGiveTheSameScene) {
  const std::string blanks(3000, ' ');
  // Long runs of blanks stand before, between and after the numbers, in an empty line and in a
  // comment. One dot has extra fields, and the last line has no newline.
  const std::string dots = "; " + std::string(5000, 'c') + "\n" + blanks + "0 0 0 1" + blanks +
                           "\n2" + blanks + "0\t0 0.5 9 9 9" + blanks + "\n" + blanks + "\n;" +
                           blanks + "\n" + blanks + "3 3" + blanks + "0 0.5\n\n\n4 4 4 1" + blanks;
  for (const bool multiple : {false, true}) {
    RunSettings s;
    s.multiple_composites = multiple;
    s.close_chain = true;
    const PassRun whole = run_pass(dots, s);
    // The last dot must show up in the scene read whole; otherwise both readings could lose it and
    // still agree.
    ASSERT_NE(whole.scene.find("translate < 4 4 4 >"), std::string::npos) << whole.scene;
    // At 1 and 100 every line that is not empty is too long to hold. At 4000 the line of 3000
    // blanks fits but the 5002-character comment does not, so both ways of reading mix in one run.
    for (size_t held : {size_t{1}, size_t{100}, size_t{4000}}) {
      const PassRun cut = run_pass(dots, s, held);
      EXPECT_EQ(cut.scene, whole.scene) << held;
      EXPECT_EQ(cut.console, whole.console) << held;
    }
  }
}

// A dot draws as a sphere of |radius|, so the bounds of a chain of negative radii
// are those of the same chain with positive ones, in every language and kind of
// bound.
TEST(GeneratePass, NegativeRadiiBoundWhatIsDrawn) {
  const std::string negative = "0 0 0 -1\n2 0 0 -1\n\n2 2 0 -0.5\n";
  const std::string positive = "0 0 0 1\n2 0 0 1\n\n2 2 0 0.5\n";
  struct Case {
    const char* what;
    void (*set)(RunSettings&);
  };
  const Case cases[] = {
      {"POV-Ray box", [](RunSettings&) {}},
      {"POV-Ray sphere", [](RunSettings& s) { s.sphere_bounds = true; }},
      {"POV-Ray primitive sphere and summary",
       [](RunSettings& s) { s.sphere_bounds = s.sphere_primitives = s.bounds = true; }},
      {"POV-Ray bounds only", [](RunSettings& s) { s.bounds_only = true; }},
      {"Vivid", [](RunSettings& s) { s.format = FORMAT_VIVID, s.bounds = true; }},
      {"PolyRay 1", [](RunSettings& s) { s.format = FORMAT_POLYRAY, s.bounds = true; }},
      {"PolyRay 2 bounds only",
       [](RunSettings& s) { s.format = FORMAT_POLYRAY, s.polyray_type = 2, s.bounds_only = true; }},
  };
  // The bounding blocks and the extents summaries of a scene, nothing else.
  const auto bounds_of = [](const std::string& scene) {
    std::string out;
    // Above zero while inside a bounding block that spans several lines, so those lines are kept
    // whatever they hold.
    int depth = 0;
    // Relies on the text ending in a newline: the step past it then lands on the size and ends the
    // loop.
    for (size_t at = 0, end; at < scene.size(); at = end + 1) {
      end = scene.find('\n', at);
      const std::string line = scene.substr(at, end - at);
      if (depth == 0 && line.find("bounded_by") == std::string::npos &&
          line.find("//    ") == std::string::npos) {
        continue;
      }
      // Braces are counted in kept lines only. Those of an enclosing composite are skipped, or the
      // depth would never return to zero and the whole scene would be kept.
      for (char ch : line) depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
      out += line + "\n";
    }
    return out;
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.no_declarations = true;
    c.set(s);
    const std::string expected = bounds_of(run_pass(positive, s).scene);
    // If the filter matched nothing, two empty texts would compare equal and the case would prove
    // nothing.
    ASSERT_NE(expected, "") << c.what;
    EXPECT_EQ(bounds_of(run_pass(negative, s).scene), expected) << c.what;
  }
  RunSettings s;
  // Pins the actual numbers, since the comparisons above would also pass if both signs gave the
  // same wrong box. Dots at x 0 and 2 with radius 1 span -1 to 3.
  EXPECT_NE(run_pass(negative, s).scene.find("box { < -1 -1 -1 > < 3 1 1 > }"), std::string::npos);
}

}  // namespace
}  // namespace zerb
