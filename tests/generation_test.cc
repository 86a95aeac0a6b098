// Tests of the generation pass run beside the checks: its console text waits
// for them, its scene and counts are those of the pass run in turn, it stops
// when told, and a failure reaches the run after the text written before it.
#include "run/generation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "input/check_input.h"
#include "input/line_reader.h"
#include "process_util.h"
#include "formats/format_sink.h"
#include "pass/generate.h"

namespace zerb {
namespace {

using testing::DotFile;

std::string chain(int dots, int bad_line = 0) {
  std::string text;
  for (int i = 1; i <= dots; ++i) {
    text +=
        i == bad_line ? "1 2 x 3\n" : std::to_string(i) + " 0 " + std::to_string(i % 7) + " 1\n";
  }
  return text;
}

struct Outcome {
  std::string scene, console;
  int64_t dot_counter = 0;
  uint64_t changed_at = 0;  // the offset of InputChanged, or 0
};

RunSettings settings(bool quiet) {
  RunSettings s;
  s.quiet = quiet;
  return s;
}

// The pass in turn, as a single core runs it.
Outcome in_turn(const std::string& dots, const RunSettings& s) {
  Outcome o;
  OutStream console(&o.console), scene(&o.scene);
  RunReport report;
  report.console = &console;
  LineReader reader(dots);
  try {
    o.dot_counter =
        generate_scene(s, report, PassSetup{}, reader, reader.measure_longest_line(), scene)
            .dot_counter;
  } catch (const InputChanged& e) {
    o.changed_at = e.offset;
  }
  return o;
}

TEST(EarlyGeneration, ConsoleTextWaitsForTheChecks) {
  for (bool quiet : {false, true}) {
    for (int bad_line : {0, 1500}) {
      const std::string dots = chain(3000, bad_line);
      const Outcome expected = in_turn(dots, settings(quiet));
      DotFile file(dots);
      Outcome o;
      OutStream console(&o.console), scene(&o.scene);
      const RunSettings s = settings(quiet);
      RunReport report;
      report.console = &console;
      LineReader measure(file.fd());
      // Blocks of a few bytes: the pass is held almost at once.
      EarlyGeneration early(s, report, PassSetup{}, file.fd(), measure.measure_longest_line(),
                            scene, 16);
      ASSERT_TRUE(early.started());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the checks' time
      console.write("checked");
      try {
        o.dot_counter = early.finish().dot_counter;
      } catch (const InputChanged& e) {
        o.changed_at = e.offset;
      }
      console.flush();
      scene.flush();
      EXPECT_EQ(o.console, "checked" + expected.console) << quiet << bad_line;
      EXPECT_EQ(o.changed_at, expected.changed_at) << quiet << bad_line;
      if (bad_line == 0) {
        EXPECT_EQ(o.scene, expected.scene) << quiet;
        EXPECT_EQ(o.dot_counter, expected.dot_counter) << quiet;
      }
    }
  }
}

// Checks that fail end the pass where it is, held at its console or not, and no
// text of it reaches the console. The scene's blocks wait at a gate, so that the
// pass is where the test wants it when the checks fail, however loaded the machine.
TEST(EarlyGeneration, StopsWhenTheChecksFail) {
  const std::string dots = chain(200000);
  DotFile file(dots);
  for (int let_through : {0, 4}) {  // stopped as it starts, or part way through
    for (bool quiet : {false, true}) {
      std::string console_text, scene_text;
      std::atomic<int> blocks{0};
      std::atomic<bool> failed{false};
      {
        OutStream console(&console_text), scene_text_out(&scene_text);
        OutStream scene(gated_target(scene_text_out,
                                     [&] {
                                       if (blocks++ < let_through) return;
                                       while (!failed) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       }
                                       // A block a millisecond once they have failed:
                                       // the pass meets the stop long before its end.
                                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     }),
                        4096);
        RunSettings s = settings(quiet);
        s.format = FORMAT_VIVID;  // short text: the scene stays small
        RunReport report;
        report.console = &console;
        LineReader measure(file.fd());
        EarlyGeneration early(s, report, PassSetup{}, file.fd(), measure.measure_longest_line(),
                              scene);
        ASSERT_TRUE(early.started());
        while (blocks <= let_through) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        failed = true;
      }
      EXPECT_EQ(console_text, "") << quiet;
      // A pass let run to its end writes 200,000 spheres and as many cones.
      EXPECT_LT(scene_text.size(), 200000u * 60) << quiet << let_through;
      EXPECT_GE(scene_text.size(), 1024u * static_cast<size_t>(let_through)) << quiet;
    }
  }
}

// Under --color value without --range, the pass beside the checks measures the
// values' range itself: its scene is that of the pass run in turn with the range
// the checks found, and a range the checks found otherwise (the file changed
// between the two reads) fails the run as a changed file.
TEST(EarlyGeneration, MeasuresTheRangeOfColourValuesAsTheChecksDo) {
  std::string dots = "; values\n\n";
  for (int i = 1; i <= 3000; ++i) {
    dots += std::to_string(i) + " 0 " + std::to_string(i % 7) + " 1 " +
            std::to_string((i * 37 % 101) - 50) + "." + std::to_string(i % 10) + "\n";
  }
  DotFile file(dots);
  RunSettings s = settings(true);
  s.format = FORMAT_POV37;
  s.color = ColorMode::kValue;
  RunReport report;
  std::string console_text;
  OutStream console(&console_text);
  report.console = &console;
  const CheckedFile found = [&] {
    LineReader reader(file.fd());
    return check_input_file(s, report, reader, reader.measure_longest_line());
  }();
  ASSERT_TRUE(found.has_values);
  std::string expected;
  {
    OutStream scene(&expected);
    LineReader reader(dots);
    PassSetup setup;
    setup.value_low = found.low;
    setup.value_high = found.high;
    generate_scene(s, report, setup, reader, reader.measure_longest_line(), scene);
    scene.flush();
  }
  for (const bool same : {true, false}) {
    std::string scene_text;
    OutStream scene(&scene_text);
    LineReader reader(file.fd());
    Generation generation(s, report, file.fd(), reader, reader.measure_longest_line(), scene,
                          true);
    CheckedFile checked = found;
    if (!same) checked.high += 1;
    if (same) {
      generation.finish(checked);
      scene.flush();
      EXPECT_EQ(scene_text, expected);
    } else {
      EXPECT_THROW(generation.finish(checked), InputChanged);
    }
  }
}

}  // namespace
}  // namespace zerb
