// The generation pass beside the checks or after them.
#include "run/generation.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "input/check_input.h"
#include "input/dot_line.h"
#include "input/scanner.h"
#include "formats/format_sink.h"
#include "pass/generate.h"

namespace zerb {

EarlyGeneration::EarlyGeneration(const RunSettings& s, const RunReport& report,
                                 const PassSetup& setup, int fd, int64_t line_size,
                                 OutStream& scene, size_t held_block, bool measure_range)
    : s_(s),
      report_(report),
      setup_(setup),
      line_size_(line_size),
      measure_range_(measure_range),
      scene_(scene) {
  try {
    // Two slots: the pass is handed over at once, and nothing follows it.
    group_ = std::make_unique<TaskGroup>(
        TaskGroup::Plan{.slots = 2},
        TaskGroup::Tasks{.run = [this](size_t, int) {
                                    run();
                                    return true;
                                  },
                         .retire = [](size_t, int) {}});
    // Blocks small enough to stay in the core's cache while their lines are read.
    reader_ = std::make_unique<LineReader>(fd, size_t{1} << 17);
    apply_line_rules(*reader_, s_);
    held_console_ =
        std::make_unique<OutStream>(gated_target(*report.console, [this] { wait_for_console(); }),
                                    held_block);
    report_.console = held_console_.get();
    report_.stop_generation = &group_->stopping();
    if (group_->start_threads(1) == 1) {
      group_->submit();
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  // The pass runs later, in turn.
  held_console_.reset();
  reader_.reset();
  group_.reset();
}

EarlyGeneration::~EarlyGeneration() {
  if (group_ != nullptr) group_->stop();
}

void EarlyGeneration::measure_range() {
  // The values as the pass reads them, which are those the checks read from a file
  // that passes them.
  std::string_view line;
  while (reader_->read_line(line_size_, line)) {
    if (group_->stopping().load(std::memory_order_relaxed)) throw GenerationStopped{};
    const auto [kind, first] = classify_line(line);
    if (kind != LINE_DOT) continue;
    // The fifth value: only it is converted.
    std::string_view values[5];
    split_values(line, first, values);
    const double value = value_of(values[4]);
    measured_.low = measured_.has_values ? std::min(measured_.low, value) : value;
    measured_.high = measured_.has_values ? std::max(measured_.high, value) : value;
    measured_.has_values = true;
  }
  reader_->rewind();
  if (measured_.has_values) {
    setup_.value_low = measured_.low;
    setup_.value_high = measured_.high;
  }
}

void EarlyGeneration::run() {
  try {
    if (measure_range_) measure_range();
    result_ = generate_scene(s_, report_, setup_, *reader_, line_size_, scene_);
    held_console_->flush();
  } catch (const GenerationStopped&) {
  } catch (const std::bad_alloc&) {
    // What it held goes with the thread: the pass is done again in turn.
    fell_short_ = true;
  }
}

void EarlyGeneration::wait_for_console() {
  if (!group_->wait_at_gate()) throw GenerationStopped{};
}

PassResult EarlyGeneration::finish() {
  group_->open_gate();
  try {
    group_->finish();
  } catch (...) {
    // What the pass wrote before it failed is on the console before the failure's report.
    held_console_->flush();
    throw;
  }
  if (fell_short_) {
    held_console_->clear();
    return result_;
  }
  held_console_->flush();
  return result_;
}

PassResult pass_with_fallback(const RunSettings& s, const RunReport& report, OutStream& scene,
                              const std::function<PassResult(const RunSettings&)>& pass) {
  OutStream& console = *report.console;
  const uint64_t scene_from = scene.size();
  const uint64_t console_from = console.size();
  try {
    return pass(s);
  } catch (const std::bad_alloc&) {
    if (s.in_turn) throw;
  }
  // The helpers and their memory went with the first try; the writing threads and
  // their blocks go now. The text comes out the same, so the second try's first
  // bytes are those the first one wrote.
  scene.write_in_turn();
  console.write_in_turn();
  scene.repeat_last(scene.size() - scene_from);
  console.repeat_last(console.size() - console_from);
  RunSettings in_turn = s;
  in_turn.in_turn = true;
  return pass(in_turn);
}

Generation::Generation(const RunSettings& s, const RunReport& report, int fd,
                       LineReader& reader, int64_t line_size, OutStream& scene, bool early)
    : s_(s), report_(report), reader_(reader), scene_(scene),
      range_from_file_(s.color == ColorMode::kValue && !s.range_given) {
  if (s.range_given) {
    setup_.value_low = s.range_low;
    setup_.value_high = s.range_high;
  }
  if (early) {
    scene_from_ = scene.size();
    early_ = std::make_unique<EarlyGeneration>(s, report, setup_, fd, line_size, scene,
                                               size_t{1} << 16, range_from_file_);
  }
}

PassResult Generation::finish(const CheckedFile& checked) {
  if (early_ != nullptr && early_->started()) {
    const uint64_t console_from = report_.console->size();
    const PassResult result = early_->finish();
    if (early_->fell_short()) return again_in_turn(checked, console_from);
    // The pass drew by the range it measured; a file that passed the checks gives
    // the same, unless it changed between the two reads.
    const CheckedFile& measured = early_->measured();
    if (range_from_file_ &&
        (measured.has_values != checked.has_values ||
         (checked.has_values && (measured.low != checked.low || measured.high != checked.high)))) {
      throw InputChanged{InputChanged::kNoLine};
    }
    return result;
  }
  return in_turn(checked);
}

PassResult Generation::again_in_turn(const CheckedFile& checked, uint64_t console_from) {
  // What the pass beside the checks wrote comes again from the pass in turn.
  report_.console->repeat_last(report_.console->size() - console_from);
  scene_.repeat_last(scene_.size() - scene_from_);
  early_.reset();
  return in_turn(checked);
}

PassResult Generation::in_turn(const CheckedFile& checked) {
  if (range_from_file_ && checked.has_values) {
    setup_.value_low = checked.low;
    setup_.value_high = checked.high;
  }
  return pass_with_fallback(s_, report_, scene_, [this](const RunSettings& s) {
    // The checks left the reader at the end of the file: measured again from the start.
    return generate_scene(s, report_, setup_, reader_, reader_.measure_longest_line(), scene_);
  });
}

}  // namespace zerb
