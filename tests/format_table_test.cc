// Tests of the table of formats, row by row: a format added to the table is tested
// by being added.
#include "formats/format_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pass_util.h"

namespace zerb {
namespace {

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
