// Tests of SWC files: the checks of their lines, ids and parents with their
// messages, the trees' walk section by section, and the index's memory and speed.
#include "input/swc_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>  // mkstemp
#include <unistd.h>

#include "alloc_count_util.h"
#include "common/char_class.h"
#include "common/worker_thread.h"
#include "input/scanner.h"

namespace zerb {
namespace {

const std::string kFailed =
    "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n";

// A section's start: its id, in brackets when its sphere is already drawn.
std::string label(uint32_t id, bool drawn) {
  std::string s = std::to_string(id);
  return drawn ? std::string("(").append(s).append(")") : s;
}

// The sections of a walk: "1 2 3; (3) 4", a start in brackets when its sphere is
// already drawn.
std::string sections_of(const SwcTree& tree, SwcSomas somas = SwcSomas::kAsSamples) {
  std::string s;
  SwcWalk walk(tree, somas);
  while (walk.next_section()) {
    if (!s.empty()) s += "; ";
    s += label(walk.start().id, walk.start_drawn());
    while (walk.next_sample()) s.append(" ").append(std::to_string(walk.sample().id));
  }
  return s;
}

// A walk's places and radii, bit for bit, and each start's drawn flag: what a
// tree keeping neither ids nor types still gives.
std::string walk_values(const SwcTree& tree, SwcSomas somas) {
  std::string s;
  const auto add = [&s](const SwcSample& v) {
    for (const double d : {v.x, v.y, v.z, v.radius}) s.append(reinterpret_cast<const char*>(&d), 8);
  };
  SwcWalk walk(tree, somas);
  while (walk.next_section()) {
    s += walk.start_drawn() ? "(" : "[";
    add(walk.start());
    while (walk.next_sample()) add(walk.sample());
  }
  return s;
}

// The same file read keeping neither ids nor types walks as `tree` does.
void expect_lean_walks_alike(const SwcTree& tree, const std::string& text, size_t max_held) {
  std::string console;
  OutStream out(&console);
  RunSettings settings;
  RunReport report;
  settings.quiet = true;
  report.console = &out;
  LineReader reader(text, max_held);
  const SwcTree lean = read_swc_file(settings, report, reader, {.ids = false, .types = false});
  for (const SwcSomas somas : {SwcSomas::kAsSamples, SwcSomas::kAsOneSphere}) {
    EXPECT_TRUE(walk_values(lean, somas) == walk_values(tree, somas)) << text.substr(0, 300);
  }
}

struct Read {
  int code = 0;  // 0 when the file passed
  std::string console;
  std::string errors;
  std::string sections;
  size_t samples = 0;
  std::string values;  // every sample's, bit for bit
};

// Reads `text`, or with `fd` given the file it is in, which a quiet run may read on
// several threads.
Read read(const std::string& text, bool quiet = true, size_t max_held = SIZE_MAX, int fd = -1) {
  Read r;
  {
    OutStream console(&r.console);
    OutStream errors(&r.errors);
    RunSettings settings;
    RunReport report;
    settings.quiet = quiet;
    settings.input_name = "tree.swc";
    report.console = &console;
    report.errors = &errors;
    std::unique_ptr<LineReader> reader = fd >= 0 ? std::make_unique<LineReader>(fd, 4096)
                                                 : std::make_unique<LineReader>(text, max_held);
    try {
      const SwcTree tree = read_swc_file(settings, report, *reader, SwcKept{});
      expect_lean_walks_alike(tree, text, max_held);
      r.sections = sections_of(tree);
      r.samples = tree.size();
      for (size_t i = 0; i < tree.size(); ++i) {
        const SwcSample s = tree.sample(i);
        r.values.append(reinterpret_cast<const char*>(&s), sizeof s);
      }
    } catch (const RunExit& e) {
      r.code = e.code;
    }
  }
  return r;
}

// The trees of a file that must pass, read quietly.
SwcTree read_tree(const std::string& text, size_t max_held = SIZE_MAX) {
  RunSettings settings;
    RunReport report;
  settings.quiet = true;
  std::string console;
  OutStream out(&console);
  report.console = &out;
  LineReader reader(text, max_held);
  return read_swc_file(settings, report, reader, SwcKept{});
}

TEST(SwcWalk, SmallTrees) {
  struct Case {
    const char* name;
    std::string text;
    std::string sections;
  };
  const Case cases[] = {
      {"one sample", "1 1 0 0 0 1 -1\n", "1"},
      {"a chain in file order", "1 1 0 0 0 1 -1\n2 3 1 0 0 1 1\n3 3 2 0 0 1 2\n", "1 2 3"},
      {"a fork",
       "1 1 0 0 0 1 -1\n2 3 1 0 0 1 1\n3 3 2 0 0 1 2\n4 3 3 1 0 1 3\n5 3 3 -1 0 1 3\n",
       "1 2 3; (3) 4; (3) 5"},
      {"a three-point soma with neurites",
       "1 1 0 0 0 5 -1\n2 1 0 -5 0 5 1\n3 1 0 5 0 5 1\n4 3 5 0 0 1 1\n5 3 10 0 0 1 4\n"
       "6 2 -5 0 0 1 1\n",
       "1 2; (1) 3; (1) 4 5; (1) 6"},
      {"branches within branches, depth first",
       "1 1 0 0 0 1 -1\n2 3 1 0 0 1 1\n3 3 2 0 0 1 2\n4 3 3 0 0 1 3\n5 3 2 1 0 1 2\n"
       "6 3 3 1 0 1 5\n7 3 0 1 0 1 1\n8 3 0 2 0 1 7\n",
       "1 2; (2) 3 4; (2) 5 6; (1) 7 8"},
      {"a root whose first child is a tip",
       "1 1 0 0 0 1 -1\n2 3 1 0 0 1 1\n3 3 0 1 0 1 1\n4 3 0 2 0 1 3\n", "1 2; (1) 3 4"},
      {"two roots", "1 1 0 0 0 1 -1\n2 3 1 0 0 1 1\n10 1 5 0 0 1 -1\n11 3 6 0 0 1 10\n",
       "1 2; 10 11"},
      {"a second tree between the first's samples",
       "1 1 0 0 0 1 -1\n10 1 5 0 0 1 -1\n2 3 1 0 0 1 1\n11 3 6 0 0 1 10\n3 3 2 0 0 1 2\n",
       "1 2 3; 10 11"},
      {"a parent after its child", "2 3 1 0 0 1 1\n1 1 0 0 0 1 -1\n3 3 2 0 0 1 2\n", "1 2 3"},
      {"samples out of order, children in file order",
       "9 3 1 0 0 1 5\n5 1 0 0 0 1 -1\n4 3 0 1 0 1 5\n7 3 2 0 0 1 9\n3 3 0 2 0 1 4\n",
       "5 9 7; (5) 4 3"},
      {"sparse and large ids",
       "1000000000 1 0 0 0 1 -1\n2 3 1 0 0 1 1000000000\n2147483647 3 2 0 0 1 2\n"
       "0 3 3 0 0 1 2147483647\n",
       "1000000000 2 2147483647 0"},
      {"any negative parent marks a root", "1 1 0 0 0 1 -5\n2 1 1 0 0 1 -1.0\n", "1; 2"},
      {"no sample at all", "# only a comment\n\n", ""},
  };
  for (const Case& c : cases) {
    const Read r = read(c.text);
    EXPECT_EQ(r.code, 0) << c.name << "\n" << r.errors;
    EXPECT_EQ(r.sections, c.sections) << c.name;
  }
}

// A three-point soma walks as its centre alone, what leaves its sides leaving the
// centre; a soma that is not exactly one walks as any samples do.
TEST(SwcWalk, ThreePointSomaWalksAsOneSphere) {
  struct Case {
    const char* name;
    std::string text;
    std::string sections;  // with the soma as one sphere; "" for the plain walk's
  };
  const std::string soma = "1 1 0 0 0 5 -1\n2 1 0 -5 0 5 1\n3 1 0 5 0 5 1\n";
  const std::string neurites = "4 3 5 0 0 1 1\n5 3 10 0 0 1 4\n6 2 -5 0 0 1 1\n";
  const Case cases[] = {
      {"neurites from the centre", soma + neurites, "1; (1) 4 5; (1) 6"},
      {"the soma alone", soma, "1"},
      {"a neurite first in file order",
       "1 1 0 0 0 5 -1\n4 3 5 0 0 1 1\n2 1 0 -5 0 5 1\n3 1 0 5 0 5 1\n", "1 4"},
      {"the side above first, rounded decimals",
       "1 1 1.5 2.25 -3 8.8 -1\n2 1 1.5 11.05 -3 8.8 1\n3 1 1.52 -6.56 -3 8.79 1\n"
       "4 3 9 2 -3 1 1\n",
       "1; (1) 4"},
      {"a side continued by a neurite", soma + "4 3 0 9 0 1 3\n5 3 0 12 0 1 4\n", "1; (1) 4 5"},
      {"a side that branches", soma + "4 3 0 9 0 1 3\n5 3 1 9 0 1 3\n6 3 0 -9 0 1 2\n",
       "1 6; (1) 4; (1) 5"},
      {"in a second tree, the centre after its sides",
       "7 3 0 0 0 1 -1\n8 3 1 0 0 1 7\n12 1 10 -5 0 5 11\n13 1 10 5 0 5 11\n"
       "11 1 10 0 0 5 -1\n14 3 16 0 0 1 11\n",
       "7 8; 11; (11) 14"},
      // Drawn as the plain walk has them.
      {"a side's radius 2% off", soma.substr(0, 30) + "3 1 0 5 0 5.1 1\n" + neurites, ""},
      {"a side off the y axis", soma.substr(0, 30) + "3 1 0.1 5 0 5 1\n" + neurites, ""},
      {"the sides along x", "1 1 0 0 0 5 -1\n2 1 -5 0 0 5 1\n3 1 5 0 0 5 1\n", ""},
      {"both sides below", "1 1 0 0 0 5 -1\n2 1 0 -5 0 5 1\n3 1 0 -5 0 5 1\n", ""},
      {"a side at 2r", "1 1 0 0 0 5 -1\n2 1 0 -5 0 5 1\n3 1 0 10 0 5 1\n", ""},
      {"one side only", "1 1 0 0 0 5 -1\n2 1 0 -5 0 5 1\n4 3 5 0 0 1 1\n", ""},
      {"three soma children", soma + "4 1 5 0 0 5 1\n", ""},
      {"a contour going on from a side", soma + "4 1 3 8 0 4 3\n", ""},
      {"a centre that is no root",
       "9 3 0 -20 0 1 -1\n1 1 0 0 0 5 9\n2 1 0 -5 0 5 1\n3 1 0 5 0 5 1\n", ""},
      {"a centre of another type", "1 3 0 0 0 5 -1\n2 1 0 -5 0 5 1\n3 1 0 5 0 5 1\n", ""},
      {"sides of another type", "1 1 0 0 0 5 -1\n2 3 0 -5 0 5 1\n3 3 0 5 0 5 1\n", ""},
      {"a radius of 0", "1 1 0 0 0 0 -1\n2 1 0 0 0 0 1\n3 1 0 0 0 0 1\n", ""},
  };
  for (const Case& c : cases) {
    const SwcTree tree = read_tree(c.text);
    expect_lean_walks_alike(tree, c.text, SIZE_MAX);
    const std::string plain = sections_of(tree);
    EXPECT_EQ(sections_of(tree, SwcSomas::kAsOneSphere), c.sections.empty() ? plain : c.sections)
        << c.name;
    // The samples keep their ids whatever they are.
    for (size_t i = 0; i < tree.size(); ++i) EXPECT_LT(tree.sample(i).id, 100u) << c.name;
  }
}

// A file whose lines end in carriage returns alone is one line, one sample, as
// before; standard error says so.
TEST(SwcRead, CarriageReturnsThatEndNoLineAreNoted) {
  const Read r = read("# a tree\n1 1 0 0 0 1 -1\r2 3 1 0 0 1 1\r3 3 2 0 0 1 2\r");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.sections, "1");
  EXPECT_EQ(r.errors,
            "zerb: note: line 2 holds carriage returns that end no line (only line feeds do), "
            "so it is read as one line; for a file whose lines end in carriage returns alone, "
            "tr '\\r' '\\n' makes them line feeds\n");
  EXPECT_EQ(read("1 1 0 0 0 1 -1\r\n2 3 1 0 0 1 1\r\n").errors, "");
}

// The walk of random forests, in random file order with random ids, against a walk
// written the plain recursive way.
TEST(SwcWalk, RandomForestsWalkAsTheRecursiveWalk) {
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + static_cast<int>(random() % 40);
    // Sample k's parent is an earlier sample or none; the file holds them shuffled.
    std::vector<int> parent(n, -1);
    for (int k = 1; k < n; ++k) {
      if (random() % 5 != 0) parent[k] = static_cast<int>(random() % k);
    }
    std::vector<int> file(n);
    for (int k = 0; k < n; ++k) file[k] = k;
    std::shuffle(file.begin(), file.end(), random);
    std::vector<uint32_t> id(n);
    for (int k = 0; k < n; ++k)
      id[k] = round % 2 ? static_cast<uint32_t>(k) * 7919 % 100003 : k + 1;
    std::string text;
    for (int k : file) {
      text += std::to_string(id[k]) + " 3 " + std::to_string(k) + " 0 0 1 " +
              (parent[k] < 0 ? std::string("-1") : std::to_string(id[parent[k]])) + "\n";
    }
    // Children and roots in file order.
    std::vector<std::vector<int>> children(n);
    std::vector<int> roots;
    for (int k : file) (parent[k] < 0 ? roots : children[parent[k]]).push_back(k);
    std::string expected;
    const auto add = [&](const std::string& piece) {
      if (!expected.empty() && piece[0] != ' ') expected += "; ";
      expected += piece;
    };
    std::function<void(int, bool, int)> section = [&](int start, bool drawn, int first) {
      add(label(id[start], drawn));
      int end = start;
      for (int x = first; x >= 0; x = children[x].size() == 1 ? children[x][0] : -1) {
        add(std::string(" ").append(std::to_string(id[x])));
        end = x;
      }
      if (end != start && children[end].size() > 1) {
        for (int c : children[end]) section(end, true, c);
      }
    };
    for (int r : roots) {
      section(r, false, children[r].empty() ? -1 : children[r][0]);
      for (size_t c = 1; c < children[r].size(); ++c) section(r, true, children[r][c]);
    }
    const Read r = read(text);
    ASSERT_EQ(r.code, 0) << text << r.errors;
    ASSERT_EQ(r.sections, expected) << text;
  }
}

// Each sample carries its values; a walk left part way goes on at the next section.
TEST(SwcWalk, SamplesCarryTheirValues) {
  const SwcTree tree =
      read_tree("7 1 1.5 -2 3e1 0.25 -1\n8 4 1 2 3 4 7\n9 -3 5 6 7 8 7\n10 2 9 9 9 9 9\n");
  ASSERT_EQ(tree.size(), 4u);
  SwcWalk walk(tree);
  ASSERT_TRUE(walk.next_section());
  const SwcSample root = walk.start();
  EXPECT_FALSE(walk.start_drawn());
  EXPECT_EQ(root.x, 1.5);
  EXPECT_EQ(root.y, -2.0);
  EXPECT_EQ(root.z, 30.0);
  EXPECT_EQ(root.radius, 0.25);
  EXPECT_EQ(root.type, 1);
  EXPECT_EQ(root.id, 7u);
  ASSERT_TRUE(walk.next_sample());
  EXPECT_EQ(walk.sample().type, 4);
  EXPECT_EQ(walk.sample().radius, 4.0);
  // The section is left before its end: the next one still starts at the branch point.
  ASSERT_TRUE(walk.next_section());
  EXPECT_TRUE(walk.start_drawn());
  EXPECT_EQ(walk.start().id, 7u);
  ASSERT_TRUE(walk.next_sample());
  EXPECT_EQ(walk.sample().type, -3);
  ASSERT_TRUE(walk.next_sample());
  EXPECT_EQ(walk.sample().id, 10u);
  EXPECT_FALSE(walk.next_sample());
  EXPECT_FALSE(walk.next_section());
  EXPECT_FALSE(walk.next_section());
}

// A file that is one chain in file order walks as one section of the dots that the
// dot file of the same values holds, bit for bit.
TEST(SwcWalk, ChainGivesTheDotFilesDots) {
  const std::string dots[] = {
      "0 0 0 1", "1e-3 -0.5 +2E4 0.25", "1.5 2.5 3.5 0",
      "0.1000000000000000055511151231257827 -0 1e80 -1e80",
      "123456789012345678 .5 5. -7e-320"};
  std::string text;
  for (size_t k = 0; k < std::size(dots); ++k) {
    text += std::to_string(k + 1) + " 3 " + dots[k] + " " +
            (k == 0 ? std::string("-1") : std::to_string(k)) + "\n";
  }
  const SwcTree tree = read_tree(text);
  std::vector<SwcSample> walked;
  SwcWalk walk(tree);
  ASSERT_TRUE(walk.next_section());
  walked.push_back(walk.start());
  while (walk.next_sample()) walked.push_back(walk.sample());
  EXPECT_FALSE(walk.next_section());
  ASSERT_EQ(walked.size(), std::size(dots));
  for (size_t k = 0; k < walked.size(); ++k) {
    DotPoint dot;
    ASSERT_EQ(scan_dot_line(dots[k] + "\n", dot), LINE_DOT);
    const double got[] = {walked[k].x, walked[k].y, walked[k].z, walked[k].radius};
    const double want[] = {dot.x, dot.y, dot.z, dot.radius};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0) << dots[k] << " value " << i;
    }
  }
}

// Comments, blank lines, tabs, CRLF, values after the seventh, whole numbers
// written with a point or an exponent: all read as the plain file does.
TEST(SwcRead, LineFormsThatReadAlike) {
  const std::string plain = "1 1 0 0 0 1 -1\n2 3 1.5 0 0 1 1\n3 3 2 0 0 0.5 2\n";
  const std::string forms[] = {
      "# a comment\n" + plain + "# another\n",
      "  # an indented comment\n\n" + plain + "\n\n",
      "1\t1\t0\t0\t0\t1\t-1\n2 \t3 1.5\t 0 0 1 1\n\t3 3 2 0 0 0.5 2\n",
      "1 1 0 0 0 1 -1\r\n2 3 1.5 0 0 1 1\r\n3 3 2 0 0 0.5 2\r\n",
      "1 1 0 0 0 1 -1 extra 7\n2 3 1.5 0 0 1 1 # soma\n3 3 2 0 0 0.5 2 1 2 3\n",
      "1 1 0 0 0 1 -1\n2 3 1.5 0 0 1 1\n3 3 2 0 0 0.5 2",
      "1.0 1. 0 0 0 1 -1.0\n2e0 +3 15e-1 0 0 1 10e-1\n0.3e1 3.000 2 0 0 5e-1 2\n",
      "1.000000000000000000e+00 1.000000000000000000e+00 0 0 0 1 -1.000000000000000000e+00\n"
      "2 3 1.5 0 0 1 1\n3 3 2 0 0 0.5 2\n",
  };
  for (const std::string& text : forms) {
    // Also from a long line's short form.
    for (const size_t max_held : {SIZE_MAX, size_t{3}}) {
      SwcTree tree;
      ASSERT_NO_THROW(tree = read_tree(text, max_held)) << text;
      ASSERT_EQ(tree.size(), 3u) << text;
      EXPECT_EQ(sections_of(tree), "1 2 3") << text;
      EXPECT_EQ(tree.sample(1).x, 1.5) << text;
      EXPECT_EQ(tree.sample(1).type, 3) << text;
      EXPECT_EQ(tree.sample(2).radius, 0.5) << text;
    }
  }
}

// Every faulty line is reported, in the console's words and as a diagnostic at the
// offending value, and no trees are kept.
TEST(SwcCheck, EachFaultReported) {
  struct Case {
    std::string text;
    std::string console;
    std::string errors;
  };
  const Case cases[] = {
      {"1 1 0 0 0 1\n", "Insufficient number of values on this line\n",
       "tree.swc:1:12: error: 6 values; an SWC line needs 7: id type X Y Z radius parent\n"
       "1 1 0 0 0 1\n           ^\n"},
      {"# head\n\t1 1 0 x 0 1 -1\r\n", "Invalid number in Y value\n",
       "tree.swc:2:8: error: the Y value 'x' is not a number (such as 12, -0.5, 1.5e-3 or "
       "+2E4)\n\t1 1 0 x 0 1 -1\n\t      ^\n"},
      {"1 1 0 0 1e999 1 -1\n", "Number too large in Z value\n",
       "tree.swc:1:9: error: the Z value '1e999' is too large (at most 1e80, as in plain "
       "form)\n1 1 0 0 1e999 1 -1\n        ^\n"},
      {"1 1 0 0 0 2e80 -1\n", "Number too large in radius value\n",
       "tree.swc:1:11: error: the radius value '2e80' is too large (at most 1e80, as in plain "
       "form)\n1 1 0 0 0 2e80 -1\n          ^\n"},
      {"3.5 1 0 0 0 1 -1\n", "Not a whole number in id value\n",
       "tree.swc:1:1: error: the id value '3.5' is not a whole number\n3.5 1 0 0 0 1 -1\n^\n"},
      {"-3 1 0 0 0 1 -1\n", "Negative number in id value\n",
       "tree.swc:1:1: error: the id value '-3' is negative; ids are whole numbers from 0\n"
       "-3 1 0 0 0 1 -1\n^\n"},
      {"3000000000 1 0 0 0 1 -1\n", "Number too large in id value\n",
       "tree.swc:1:1: error: the id value '3000000000' is too large; ids go up to "
       "2147483647\n3000000000 1 0 0 0 1 -1\n^\n"},
      // Decided on the digits: its double would be 1.
      {"1.0000000000000000001 1 0 0 0 1 -1\n", "Not a whole number in id value\n",
       "tree.swc:1:1: error: the id value '1.0000000000000000001' is not a whole number\n"
       "1.0000000000000000001 1 0 0 0 1 -1\n^\n"},
      {"4 2.5 0 0 0 1 -1\n", "Not a whole number in type value\n",
       "tree.swc:1:3: error: the type value '2.5' is not a whole number\n4 2.5 0 0 0 1 -1\n"
       "  ^\n"},
      {"5 1e10 0 0 0 1 -1\n", "Number too large in type value\n",
       "tree.swc:1:3: error: the type value '1e10' is out of range; types go from -2147483648 "
       "to 2147483647\n5 1e10 0 0 0 1 -1\n  ^\n"},
      {"7 1 0 0 0 1 0.5\n", "Not a whole number in parent value\n",
       "tree.swc:1:13: error: the parent value '0.5' is not a whole number\n"
       "7 1 0 0 0 1 0.5\n            ^\n"},
      {"1 1 " + std::string(90, '1') + " 0 0 1 -1\n",
       "Value longer than 80 characters on this line\n",
       "tree.swc:1:85: error: the X value is longer than 80 characters\n..." +
           std::string(70, '1') + " 0 0 1 -1\n" + std::string(63, ' ') + "^\n"},
      {"1 1 0 0 \x1b[1m 1 -1\n", "Invalid number in Z value\n",
       "tree.swc:1:9: error: the Z value '?[1m' is not a number (such as 12, -0.5, 1.5e-3 or "
       "+2E4)\n1 1 0 0 \x1b[1m 1 -1\n        ^\n"},
      {std::string("1 1 0\0 0 0 1 -1\n", 16), "Invalid character(s) found on this line\n",
       "tree.swc:1:6: error: invalid byte 0x00\n1 1 0  0 0 1 -1\n     ^\n"},
      // A NUL before the values would otherwise make the sample a blank line, lost.
      {std::string("1 1 0 0 0 1 -1\n\0" "2 3 4 1 0 0.4 1\n", 32),
       "Invalid character(s) found on this line\n",
       "tree.swc:2:1: error: invalid byte 0x00\n 2 3 4 1 0 0.4 1\n^\n"},
      {std::string(" \t\0" "2 3 4 1 0 0.4 1\n", 19), "Invalid character(s) found on this line\n",
       "tree.swc:1:3: error: invalid byte 0x00\n \t 2 3 4 1 0 0.4 1\n \t^\n"},
      {"\xef\xbb\xbf" "1 1 0 0 0 1 -1\n", "Invalid number in id value\n",
       "tree.swc:1:1: error: the file begins with a UTF-8 byte order mark (bytes EF BB BF), "
       "which an SWC file may not hold; save the file without it\n"
       "\xef\xbb\xbf" "1 1 0 0 0 1 -1\n^\n"},
      {"1 1 0 0 0 1 -1\n# c\n\n1 1 1 0 0 1 -1\n", "Id already used on an earlier line\n",
       "tree.swc:4:1: error: id 1 was given on line 1 already\n1 1 1 0 0 1 -1\n^\n"},
      {"1 1 0 0 0 1 -1\n2 1 0 0 0 1 7\n3 1 0 0 0 1 99999999999\n",
       "Parent not found in the file\nParent not found in the file\n",
       "tree.swc:2:13: error: the parent value '7' names no sample of the file\n"
       "2 1 0 0 0 1 7\n            ^\n"
       "tree.swc:3:13: error: the parent value '99999999999' names no sample of the file\n"
       "3 1 0 0 0 1 99999999999\n            ^\n"},
      // Every sample of a cycle is reported; one that hangs from it is not.
      {"11 1 0 0 0 1 12\n13 1 0 0 0 1 11\n12 1 0 0 0 1 10\n10 1 0 0 0 1 11\n",
       "Sample is its own ancestor\nSample is its own ancestor\nSample is its own ancestor\n",
       "tree.swc:1:14: error: sample 11 is its own ancestor: its parent 12 leads back to it\n"
       "11 1 0 0 0 1 12\n             ^\n"
       "tree.swc:3:14: error: sample 12 is its own ancestor: its parent 10 leads back to it\n"
       "12 1 0 0 0 1 10\n             ^\n"
       "tree.swc:4:14: error: sample 10 is its own ancestor: its parent 11 leads back to it\n"
       "10 1 0 0 0 1 11\n             ^\n"},
      {"1 1 0 0 0 1 -1\n5 1 0 0 0 1 5.0\n", "Sample is its own ancestor\n",
       "tree.swc:2:13: error: sample 5 is its own parent\n5 1 0 0 0 1 5.0\n            ^\n"},
      // The values of lines come first, then the ids and parents; a child of a faulty
      // line still finds its parent, and a faulty line is reported once.
      {"1 1 0 0 0 1 -1\n2 3 0 y 0 1 1\n3 3 0 0 0 1 2\n2 3 0 0 0 -1\n4 3 0 0 0 1 8\n",
       "Invalid number in Y value\nInsufficient number of values on this line\n"
       "Parent not found in the file\n",
       "tree.swc:2:7: error: the Y value 'y' is not a number (such as 12, -0.5, 1.5e-3 or "
       "+2E4)\n2 3 0 y 0 1 1\n      ^\n"
       "tree.swc:4:13: error: 6 values; an SWC line needs 7: id type X Y Z radius parent\n"
       "2 3 0 0 0 -1\n            ^\n"
       "tree.swc:5:13: error: the parent value '8' names no sample of the file\n"
       "4 3 0 0 0 1 8\n            ^\n"},
  };
  for (const Case& c : cases) {
    const Read r = read(c.text);
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_EQ(r.console, c.console + kFailed) << c.text;
    EXPECT_EQ(r.errors, c.errors) << c.text;
    // A line too long to hold is read in its short form, with the same reports.
    const Read cut = read(c.text, true, 3);
    EXPECT_EQ(cut.console, r.console) << c.text;
    EXPECT_EQ(cut.errors, r.errors) << c.text;
  }
}

// The console of a run that is not quiet: the header, a label a sample line, the
// messages after the label of the line before, then the verdict.
TEST(SwcCheck, ConsoleAsTheDotFileChecks) {
  const std::string head = "\n     Testing input file: tree.swc\nLine 0: ";
  const std::string wipe = "\r" + std::string(31, ' ');
  EXPECT_EQ(
      read("1 1 0 0 0 1 -1\n# c\n2 1 0 0 0 1 1\n", false).console,
      head + "\r   * Line 1: \r   * Line 2: " + wipe + "\r     Input file passed error tests.");
  EXPECT_EQ(read("", false).console, head + wipe + "\r     Input file passed error tests.");
  EXPECT_EQ(read("1 1 0 0 0 1 -1\n2 1 0 0 0 1 x\n3 1 0 0 0 1 3\n", false).console,
            head + "\r   * Line 1: Invalid number in parent value\n\r   * Line 2: \r   * Line 3: " +
                "\r   * Line 2: Sample is its own ancestor\n" + wipe + kFailed);
}

// A text of `n` samples whose ids run down, so that they are sorted to be found;
// each sample's parent is the one before it in the file or, for every third, one
// far back, which makes many branch points.
std::string large_tree(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) {
    const int parent = k == 0 ? -1 : k % 3 == 0 ? k / 2 : k - 1;
    text += std::to_string(n - k) + " 3 " + std::to_string(k) + ".25 -1.5 2e1 0.5 " +
            (parent < 0 ? std::string("-1") : std::to_string(n - parent)) + "\n";
  }
  return text;
}

// The index keeps within 48 bytes a sample, also on the way to the trees and when
// it reports faults of ids and parents.
TEST(SwcIndex, MemoryWithin48BytesASample) {
  constexpr int n = 100000;
  const std::string good = large_tree(n);
  // The last sample's parent becomes itself.
  std::string last_is_own_parent = good;
  last_is_own_parent.replace(last_is_own_parent.rfind(' ') + 1, std::string::npos, "1\n");
  const std::string& cycle = last_is_own_parent;
  for (const std::string* text : {&good, &cycle}) {
    RunSettings settings;
    RunReport report;
    settings.quiet = true;
    std::string console;
    OutStream out(&console);
    report.console = &out;
    LineReader reader(*text);
    // What a run makes once, on its first look at the cores, is not the index's.
    cores_allowed();
    // Measured from here: the console's buffer is not the index's.
    const uint64_t before = testing::bytes_in_use();
    testing::reset_peak_bytes();
    uint64_t kept = 0;
    try {
      const SwcTree tree = read_swc_file(settings, report, reader, SwcKept{});
      kept = testing::bytes_in_use() - before;
      EXPECT_EQ(tree.size(), size_t{n});
    } catch (const RunExit&) {
      EXPECT_EQ(text, &cycle);
    }
    EXPECT_LE(testing::peak_bytes() - before, uint64_t{48} * n) << (text == &good);
    EXPECT_LE(kept, uint64_t{48} * n);
  }
}

// A file numbered upwards with every parent before its child is checked in 44
// bytes a sample, the ids' words then building the trees; a tree keeps 40, and 4
// more for the ids or the types kept.
TEST(SwcIndex, MemoryOfWhatIsKept) {
  constexpr int n = 100000;
  std::string upward;
  for (int k = 0; k < n; ++k) {
    const int parent = k == 0 ? -1 : k % 3 == 0 ? k / 2 : k - 1;
    upward += std::to_string(k + 1) + " 3 " + std::to_string(k) + ".25 -1.5 2e1 0.5 " +
              std::to_string(parent + 1 == 0 ? -1 : parent + 1) + "\n";
  }
  // A first sample whose parent is the last: a parent after its child.
  const std::string parent_after = "0 3 0 0 0 1 " + std::to_string(n) + "\n" + upward;
  struct Case {
    const char* name;
    const std::string& text;
    SwcKept kept;
    uint64_t peak, kept_bytes;  // a sample
  };
  const Case cases[] = {
      {"upwards, nothing kept", upward, {.ids = false, .types = false}, 44, 40},
      {"upwards, the types kept", upward, {.ids = false, .types = true}, 44, 44},
      {"upwards, the ids kept", upward, {.ids = true, .types = false}, 48, 44},
      {"a parent after its child", parent_after, {.ids = false, .types = false}, 48, 40},
      {"ids downwards", large_tree(n), {.ids = false, .types = false}, 48, 40},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    RunReport report;
    settings.quiet = true;
    std::string console;
    OutStream out(&console);
    report.console = &out;
    LineReader reader(c.text);
    cores_allowed();  // what a run makes once is not the index's
    const uint64_t before = testing::bytes_in_use();
    testing::reset_peak_bytes();
    const SwcTree tree = read_swc_file(settings, report, reader, c.kept);
    const uint64_t kept = testing::bytes_in_use() - before;
    const uint64_t samples = tree.size();
    EXPECT_GE(samples, uint64_t{n}) << c.name;
    EXPECT_LE(testing::peak_bytes() - before, c.peak * samples) << c.name;
    EXPECT_LE(kept, c.kept_bytes * samples) << c.name;
    EXPECT_GT(kept, (c.kept_bytes - 4) * samples) << c.name;
  }
}

// Read from a file, which a quiet run reads on several threads, run by run of
// samples: what reading from memory, one line after another, gives.
TEST(SwcRead, FromAFileSideBySideAsInTurn) {
  constexpr int n = 70000;
  const std::string good = large_tree(n);
  std::string commented = "# a tree\n\n";
  for (size_t at = 0, k = 0; at < good.size(); ++k) {
    const size_t end = good.find('\n', at) + 1;
    commented += good.substr(at, end - at);
    if (k % 5000 == 0) commented += "  # note\n\t\n";
    at = end;
  }
  // Faults of lines, in the first run of samples and in the last, of ids and of
  // links, which the runs side by side leave to the reading in turn or to the index.
  const auto with_line = [&](size_t line, const std::string& replacement) {
    std::string text = good;
    size_t at = 0;
    for (size_t k = 0; k < line; ++k) at = text.find('\n', at) + 1;
    text.replace(at, text.find('\n', at) - at, replacement);
    return text;
  };
  const auto line_of = [&](size_t line) {
    size_t at = 0;
    for (size_t k = 0; k < line; ++k) at = good.find('\n', at) + 1;
    return good.substr(at, good.find('\n', at) - at);
  };
  const std::string cases[] = {
      good,
      commented,
      with_line(3, "3 3 0 0 0 x 1"),
      with_line(n - 2, "7 3 0 0 0 1"),
      with_line(40000, "40 3 0 0 0 1 -1"),                   // an id again
      with_line(50000, "999999 3 0 0 0 1 888888"),           // a parent that names none
      with_line(60000, "1e3 3 0 0 0 1 -1 extra values kept"),
      // Lines longer than a run's reader holds, a sample's and a comment.
      with_line(20000, line_of(20000) + std::string(200000, ' ')),
      with_line(30000, "# " + std::string(300000, 'c')),
  };
  for (const std::string& text : cases) {
    char name[] = "/tmp/zerb-swc-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    const Read from_file = read(text, true, SIZE_MAX, fd);
    close(fd);
    const Read in_memory = read(text);
    EXPECT_EQ(from_file.code, in_memory.code);
    EXPECT_EQ(from_file.console, in_memory.console);
    EXPECT_EQ(from_file.errors, in_memory.errors);
    EXPECT_EQ(from_file.sections, in_memory.sections);
    EXPECT_EQ(from_file.samples, in_memory.samples);
    EXPECT_TRUE(from_file.values == in_memory.values);
  }
}

// Trees of 100,000 samples in shapes that a careless walk takes quadratic time or
// deep recursion on; the bound is far above the time taken, to catch the shape.
TEST(SwcIndex, LargeTreesIndexAndWalkFast) {
  constexpr int n = 100000;
  const auto text_of = [](int count, auto parent_of) {
    std::string text;
    for (int k = 1; k <= count; ++k) {
      text += std::to_string(k) + " 3 " + std::to_string(k) + " 0 0 1 " +
              std::to_string(parent_of(k)) + "\n";
    }
    return text;
  };
  std::string deep_chain = text_of(n, [](int k) { return k - 1 == 0 ? -1 : k - 1; });
  std::string one_section = "1";
  for (int k = 2; k <= n; ++k) one_section.append(" ").append(std::to_string(k));
  struct Shape {
    const char* name;
    std::string text;
    size_t sections;
  };
  const Shape shapes[] = {
      {"a deep chain", deep_chain, 1},
      {"a star", text_of(n, [](int k) { return k == 1 ? -1 : 1; }), n - 1},
      // A spine whose every sample has a tip before the next one: each step starts a
      // section but the root's first and the last, whose parent does not branch.
      {"a comb", text_of(n, [](int k) { return k == 1 ? -1 : k % 2 ? k - 2 : k - 1; }), n - 2},
      {"many branch points", large_tree(n), 0},
  };
  for (const Shape& shape : shapes) {
    const auto start = std::chrono::steady_clock::now();
    const Read r = read(shape.text);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.code, 0) << shape.name;
    EXPECT_LT(seconds, 5.0) << shape.name;
    const size_t sections = std::count(r.sections.begin(), r.sections.end(), ';') + 1;
    if (shape.sections != 0) {
      EXPECT_EQ(sections, shape.sections) << shape.name;
    }
  }
  EXPECT_EQ(read(deep_chain).sections, one_section);
}

// Files mangled at random either pass, and then every sample is drawn once, or
// fail with every fault reported; no read goes wrong on the way.
TEST(SwcCheck, MangledFilesPassWholeOrFailReported) {
  const std::string base =
      "# tree\n1 1 0 0 0 2 -1\n2 3 1 0 0 1 1\n3 3 2 0 0 1 2\n4 3 2 1 0 1 2\n"
      "5 2 -1 0 0 1 1\n6 2 -2 0 0 0.5 5\n";
  const std::string pieces[] = {"0", "7", "-", ".", "e", "+", " ", "\t", "\n", "#", "\r",
                                std::string(1, '\0'), "x", "\xff", "1e400", "-1"};
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    for (int edit = 1 + static_cast<int>(random() % 3); edit > 0; --edit) {
      const size_t at = random() % (text.size() + 1);
      if (random() % 3 == 0 && at < text.size()) {
        text.erase(at, 1);
      } else {
        text.insert(at, pieces[random() % std::size(pieces)]);
      }
    }
    for (const size_t max_held : {SIZE_MAX, size_t{4}}) {
      const Read r = read(text, true, max_held);
      if (r.code == 0) {
        // Every sample once: a root as a start not yet drawn, every other one as a
        // section's sample.
        size_t drawn = 0;
        for (size_t i = 0; i < r.sections.size(); ++i) {
          if (r.sections[i] == '(') i = r.sections.find(')', i);
          if (is_digit(r.sections[i]) && (i == 0 || !is_digit(r.sections[i - 1]))) ++drawn;
        }
        EXPECT_EQ(drawn, r.samples) << text;
        // Nothing on standard error but the note of a carriage return that ends no line.
        std::string note;
        for (size_t p = 0; p + 1 < text.size(); ++p) {
          if (text[p] != '\r' || text[p + 1] == '\n') continue;
          const auto line = 1 + std::count(text.begin(), text.begin() + long(p), '\n');
          note = "zerb: note: line " + std::to_string(line) + " holds carriage returns";
          break;
        }
        if (note.empty()) {
          EXPECT_EQ(r.errors, "") << text;
        } else {
          EXPECT_TRUE(r.errors.starts_with(note)) << text << r.errors;
          EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << text;
        }
      } else {
        EXPECT_EQ(r.code, 1) << text;
        EXPECT_TRUE(r.console.ends_with(kFailed)) << text;
        EXPECT_NE(r.errors, "") << text;
      }
    }
  }
}

}  // namespace
}  // namespace zerb
