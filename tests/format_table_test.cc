// Tests of the table of formats: every row in its place, chosen by its own option, with
// the fields its family needs, and named in every message and help line that lists
// formats; each loops over the table, so a new row is tested by being added.
#include "formats/format_table.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/report.h"
#include "format_rows_util.h"
#include "pass_util.h"
#include "run/options.h"
#include "run/usage.h"
#include "text_util.h"

namespace zerb {
namespace {

using testing::format_args;
using testing::format_name;
using testing::text_of;

struct Parsed {
  int code = -1;  // -1 when the parse returned
  std::string console;
  RunSettings settings;
};

Parsed parse(const std::vector<std::string>& args) {
  std::vector<std::string_view> views(args.begin(), args.end());
  Parsed p;
  p.console = text_of([&](OutStream& out) {
    try {
      p.settings = parse_options(views, out);
    } catch (const RunExit& e) {
      p.code = e.code;
    }
  });
  return p;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FormatTable, EachRowIsAtItsFormatWithTheMakerOfItsFamily) {
  const auto rows = format_rows();
  ASSERT_FALSE(rows.empty());
  for (size_t i = 0; i < rows.size(); ++i) {
    const FormatRow& row = rows[i];
    EXPECT_EQ(static_cast<size_t>(row.format), i);
    EXPECT_EQ(&format_row(row.format), &row);
    const bool text = row.family == FormatFamily::kText;
    EXPECT_EQ(row.make_text != nullptr, text) << i;
    EXPECT_EQ(row.make_mesh != nullptr, !text) << i;
    // A colour refused is said so; a colour taken needs no refusal.
    EXPECT_NE(row.takes_color, !row.color_refusal.empty()) << i;
    if (!row.long_option.empty()) {
      EXPECT_EQ(format_of_long_option(row.long_option), &row) << row.long_option;
      EXPECT_EQ(row.help.substr(0, row.long_option.size() + 2),
                "--" + std::string(row.long_option))
          << row.long_option;
    }
  }
}

// The classic languages are chosen by letters or by default; every other format by a
// long option of its own.
TEST(FormatTable, EachLongOptionIsUniqueAndChoosesItsRow) {
  std::set<std::string_view> seen;
  for (const FormatRow& row : format_rows()) {
    const std::string name = format_name(row);
    if (row.long_option.empty()) {
      EXPECT_LT(row.format, FORMAT_POV37) << name;
      EXPECT_EQ(row.family, FormatFamily::kText) << name;
    } else {
      EXPECT_TRUE(seen.insert(row.long_option).second) << name << " is in the table twice";
      EXPECT_EQ(format_of_long_option(row.long_option), &row) << name;
    }
    const Parsed p = parse(joined(format_args(row), {"-i", "d.zrb"}));
    EXPECT_EQ(p.code, -1) << name << p.console;
    EXPECT_EQ(p.settings.format, row.format) << name;
  }
  EXPECT_EQ(format_of_long_option(""), nullptr);
}

TEST(FormatTable, EachRowHasTheFieldsItsFamilyNeeds) {
  for (const FormatRow& row : format_rows()) {
    const std::string name = format_name(row);
    // A help line wherever a long option chooses the row, its text at the column of
    // the other long options' texts.
    EXPECT_EQ(row.help.empty(), row.long_option.empty()) << name;
    if (!row.long_option.empty()) {
      EXPECT_TRUE(row.help.starts_with("--" + name + " ")) << row.help;
      EXPECT_EQ(row.help.find("> "), 16u) << row.help;
      EXPECT_EQ(row.conflict_name, "--" + name);
    }
    // Only the default is never chosen, and so never in conflict.
    EXPECT_EQ(row.conflict_name.empty(), row.format == FORMAT_POVRAY) << name;
    EXPECT_EQ(row.color_refusal.empty(), row.takes_color) << name;
    if (!row.color_refusal.empty()) {
      EXPECT_TRUE(row.color_refusal.starts_with("\nZERB ERR: --color ")) << row.color_refusal;
      EXPECT_TRUE(row.color_refusal.ends_with("\n")) << row.color_refusal;
    }
    if (row.family == FormatFamily::kMesh) {
      EXPECT_FALSE(row.takes_standalone) << name;
      EXPECT_FALSE(row.long_option.empty()) << name;
    }
  }
}

TEST(FormatTable, TheHelpListsEveryLongOptionFormat) {
  const std::string help = text_of(print_help);
  for (const FormatRow& row : format_rows()) {
    if (row.help.empty()) continue;
    std::string line = "\n";
    line.append(row.help).push_back('\n');
    EXPECT_NE(help.find(line), std::string::npos) << row.help;
  }
}

TEST(FormatTable, TwoFormatsChosenAtOnceAreRefusedByTheirNames) {
  for (const FormatRow& a : format_rows()) {
    for (const FormatRow& b : format_rows()) {
      if (&a == &b || a.conflict_name.empty() || b.conflict_name.empty()) continue;
      if (a.conflict_name == b.conflict_name) continue;  // the classic letters' group
      const Parsed p = parse(joined(format_args(a), format_args(b)));
      const std::string context = format_name(a) + " then " + format_name(b) + ": " + p.console;
      EXPECT_EQ(p.code, 1) << context;
      const bool ab = p.console.find(std::string(a.conflict_name) + " cannot be combined with " +
                                     std::string(b.conflict_name)) != std::string::npos;
      const bool ba = p.console.find(std::string(b.conflict_name) + " cannot be combined with " +
                                     std::string(a.conflict_name)) != std::string::npos;
      EXPECT_TRUE(ab || ba) << context;
    }
  }
}

TEST(FormatTable, StandaloneAndColorAreTakenOrRefusedAsTheRowSays) {
  for (const FormatRow& row : format_rows()) {
    const std::string name = format_name(row);
    const Parsed standalone = parse(joined(format_args(row), {"--standalone", "-i", "d.zrb"}));
    if (row.takes_standalone) {
      EXPECT_EQ(standalone.code, -1) << name << standalone.console;
    } else {
      EXPECT_EQ(standalone.code, 1) << name;
      EXPECT_NE(standalone.console.find("--standalone cannot be combined with " +
                                        std::string(row.conflict_name)),
                std::string::npos)
          << name << standalone.console;
    }
    const Parsed color = parse(joined(format_args(row), {"--color=rgb", "-i", "d.zrb"}));
    if (row.takes_color) {
      EXPECT_EQ(color.code, -1) << name << color.console;
    } else {
      EXPECT_EQ(color.code, 1) << name;
      EXPECT_EQ(color.console, row.color_refusal) << name;
    }
  }
}

// The message of --sides without a mesh format names every mesh format.
TEST(FormatTable, TheSidesMessageNamesEveryMeshFormat) {
  const Parsed p = parse({"--sides", "12", "-i", "d.zrb"});
  EXPECT_EQ(p.code, 1);
  for (const FormatRow* row : testing::rows_of(FormatFamily::kMesh)) {
    EXPECT_NE(p.console.find("--" + std::string(row->long_option)), std::string::npos)
        << format_name(*row) << ": " << p.console;
  }
  for (const FormatRow* row : testing::rows_of(FormatFamily::kMesh)) {
    const Parsed taken = parse(joined(format_args(*row), {"--sides", "12", "-i", "d.zrb"}));
    EXPECT_EQ(taken.code, -1) << format_name(*row) << taken.console;
    EXPECT_EQ(taken.settings.sides, 12) << format_name(*row);
  }
}

// Every format's sink writes the same scene on one thread as shared out over
// several, and a scene at all.
TEST(FormatTable, EachRowsSinkWritesTheSameSceneInTurnAsOnThreads) {
  std::mt19937 rng(20260103);
  std::string dots;
  for (int i = 0; i < 300; ++i) {
    if (i % 40 == 39) dots += "\n";
    dots += std::to_string(static_cast<int>(rng() % 200) / 10.0) + " " +
            std::to_string(static_cast<int>(rng() % 200) / 10.0) + " " +
            std::to_string(static_cast<int>(rng() % 200) / 10.0) + " " +
            std::to_string(0.2 + static_cast<int>(rng() % 10) / 10.0) + "\n";
  }
  for (const FormatRow& row : format_rows()) {
    for (const bool chains : {false, true}) {
      if (chains && !row.takes_color) continue;
      RunSettings s;
      s.format = row.format;
      s.quiet = true;
      s.multiple_composites = chains;
      if (chains) s.color = ColorMode::kChain;
      RunSettings in_turn = s;
      in_turn.in_turn = true;
      const PassRun alone = run_pass(dots, in_turn, SIZE_MAX, ShapePlan{0, 1});
      const PassRun shared = run_pass(dots, s, SIZE_MAX, ShapePlan{3, 7});
      const std::string where = "format " + std::to_string(row.format) + (chains ? ", /m chain" : "");
      EXPECT_GT(alone.scene.size(), dots.size()) << where;
      EXPECT_EQ(shared.scene, alone.scene) << where;
    }
  }
}

}  // namespace
}  // namespace zerb
