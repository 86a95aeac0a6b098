// The checking pass of an SWC file: tests every line, indexes the samples by id,
// checks their parents and keeps them as trees.
#include "input/swc_check.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <new>
#include <vector>

#include "common/char_class.h"
#include "input/check_report.h"
#include "input/swc_line.h"
#include "common/diagnostics.h"
#include "common/task_group.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

// Each read is a whole line, or a long line's short form.
constexpr int64_t kWholeLine = INT64_MAX;

// A sample's link word while the file is checked: first its parent's id,
// kSwcRootParent or kSwcNoSuchId, then its parent's position or kSwcRoot, or one
// of these marks.
constexpr uint32_t kRepeatOf = 0x80000000;         // | the position of the id's first sample
constexpr uint32_t kUnread = UINT32_MAX - 2;       // a faulty line: its parent is not followed
constexpr uint32_t kMissing = UINT32_MAX - 3;      // the parent names no sample
constexpr uint32_t kCycle = UINT32_MAX - 4;        // the sample is its own ancestor
constexpr uint32_t kNoId = UINT32_MAX;             // the id of a line whose id is faulty

bool is_repeat(uint32_t link) { return link >= kRepeatOf && link < kCycle; }

// A value's text in a diagnostic: control bytes would drive a terminal.
void append_quoted(FaultText& s, std::string_view text) {
  s << "'";
  for (char c : text) s << (is_control(c) ? std::string_view("?") : std::string_view(&c, 1));
  s << "'";
}

// A value's text in a diagnostic, read from the file at `at`, where a long line's
// short form may have cut it: up to 80 characters, then "...".
void append_value_at(FaultText& s, const LineReader& reader, uint64_t at) {
  char bytes[kMaxValueLength + 1];
  const size_t n = reader.read_at(at, bytes, sizeof bytes);
  size_t size = 0;
  while (size < n && !is_white(bytes[size]) && bytes[size] != '\0') ++size;
  append_quoted(s, std::string_view(bytes, std::min<size_t>(size, kMaxValueLength)));
  if (size > static_cast<size_t>(kMaxValueLength)) s << "...";
}

// What a diagnostic says of a value as written, for the faults that name it.
const char* said_of_value(SwcFault kind) {
  switch (kind) {
    case SwcFault::kNotANumber: return " is not a number (such as 12, -0.5, 1.5e-3 or +2E4)";
    case SwcFault::kTooLarge: return " is too large (at most 1e80, as in plain form)";
    case SwcFault::kNotWhole: return " is not a whole number";
    case SwcFault::kNegativeId: return " is negative; ids are whole numbers from 0";
    case SwcFault::kIdTooLarge: return " is too large; ids go up to 2147483647";
    case SwcFault::kTypeRange: return " is out of range; types go from -2147483648 to 2147483647";
    default: return nullptr;
  }
}

// Says in words what `f` found wrong in the line `v`, whose fault lies at file
// offset `at`.
void fault_text(FaultText& s, const SwcLineFault& f, const SwcLine& v, const LineReader& reader,
                uint64_t at) {
  const std::string_view name = kSwcValueNames[f.value];
  if (f.kind == SwcFault::kFewValues) {
    s << uint64_t(f.count) << (f.count == 1 ? " value" : " values")
      << "; an SWC line needs 7: id type X Y Z radius parent";
  } else if (f.kind == SwcFault::kLongValue) {
    s << "the " << name << " value is longer than 80 characters";
  } else if (f.kind == SwcFault::kNotANumber && byte_order_mark_at(reader, at)) {
    append_byte_order_mark(s, "an SWC file");
  } else if (const char* said = said_of_value(f.kind)) {
    s << "the " << name << " value ";
    // A value that is no number may hold what a long line's short form cuts.
    if (f.kind == SwcFault::kNotANumber) {
      append_value_at(s, reader, at);
    } else {
      append_quoted(s, v.text[f.value]);
    }
    s << said;
  }
}

constexpr uint64_t kNoNul = UINT64_MAX;

// The offset of the NUL byte at `from` or after white space from there, in the line
// that starts at or before `from`; kNoNul when the line holds something else first.
uint64_t nul_after_white(const LineReader& reader, uint64_t from) {
  char bytes[256];
  for (uint64_t at = from;;) {
    const size_t n = reader.read_at(at, bytes, sizeof bytes);
    if (n == 0) return kNoNul;
    for (size_t i = 0; i < n; ++i) {
      if (bytes[i] == '\0') return at + i;
      if (bytes[i] == '\n' || !is_white(bytes[i])) return kNoNul;
    }
    at += n;
  }
}

// The kind of the line just read. A line whose text stops at a NUL byte with only
// white space before it is no blank line: the sample it may hold would be lost, so
// it is read as a sample line, and its fault reported. (A short form keeps none of
// the white space, so the file tells.)
SwcLineStart classify_read_line(const LineReader& reader, std::string_view line) {
  const SwcLineStart kind = classify_swc_line(line);
  if (kind.kind != LINE_BLANK || (!line.empty() && line.back() == '\n')) return kind;
  if (nul_after_white(reader, reader.last_start()) == kNoNul) return kind;
  return {LINE_DOT, line.size()};
}

// The sample lines of the file one after another, from its start: each one's text
// as the line scanner takes it, its place in the file and its position among the
// samples. A long line's short form puts the character that ended it right after
// the last value it kept, also where the file has blanks or more values between
// them; here it stands apart again.
class SampleLines {
 public:
  // For a file of `samples` sample lines, as the count found.
  SampleLines(LineReader& reader, size_t samples) : reader_(reader), samples_(samples) {
    reader.rewind();
  }
  // The sample lines from the one at file offset `from`, the file's `first`th, up
  // to the `end`th; line numbers are not kept. A read longer than `whole_up_to`
  // bytes throws NotWhole.
  SampleLines(LineReader& reader, uint64_t from, size_t first, size_t end, size_t whole_up_to)
      : reader_(reader), samples_(end), index_(first), range_(true), whole_up_to_(whole_up_to) {
    reader.seek(from);
  }
  struct NotWhole {};

  // Goes on to the next sample line; false at the end of the file, or of the range.
  bool next() {
    std::string_view line;
    if (range_ && index_ == samples_) return false;
    for (;;) {
      if (!reader_.read_line(kWholeLine, line)) {
        if (index_ != samples_) throw InputChanged{InputChanged::kNoLine};
        return false;
      }
      if (reader_.tell() - reader_.last_start() > whole_up_to_) throw NotWhole{};
      line_ = next_line_;
      start_ = next_start_;
      if (reader_.last_ended_line()) {
        ++next_line_;
        next_start_ = reader_.tell();
      }
      const SwcLineStart kind = classify_read_line(reader_, line);
      if (kind.kind != LINE_DOT) continue;
      if (++index_ > samples_) throw InputChanged{reader_.last_start()};
      first_ = kind.first;
      part(line);
      return true;
    }
  }

  std::string_view text() const { return text_; }
  size_t first() const { return first_; }  // its first character other than white space
  // The file offset of the character at `pos` in text().
  uint64_t offset_of(size_t pos) const {
    return reader_.offset_of(pos <= parted_ ? pos : pos - 1);
  }
  // The line's number, every line counted from 1, and where it starts in the file.
  uint64_t line() const { return line_; }
  uint64_t start() const { return start_; }
  size_t position() const { return index_ - 1; }
  // Where the line's text ended at a NUL byte, or kNoNul.
  uint64_t nul_at() const {
    if (text_.empty()) return nul_after_white(reader_, start_);
    char after = 0;
    const uint64_t at = offset_of(text_.size());
    const bool nul =
        text_.back() != '\n' && reader_.read_at(at, &after, 1) == 1 && after == '\0';
    return nul ? at : kNoNul;
  }

 private:
  void part(std::string_view line) {
    text_ = line;
    parted_ = SIZE_MAX;
    const size_t n = line.size();
    if (n < 2 || n >= sizeof copy_ || is_white(line[n - 1]) || is_white(line[n - 2]) ||
        reader_.offset_of(n - 1) == reader_.offset_of(n - 2) + 1) {
      return;
    }
    std::memcpy(copy_, line.data(), n - 1);
    copy_[n - 1] = ' ';
    copy_[n] = line[n - 1];
    text_ = std::string_view(copy_, n + 1);
    parted_ = n - 1;
  }

  LineReader& reader_;
  const size_t samples_;
  size_t index_ = 0;  // sample lines read
  const bool range_ = false;
  const size_t whole_up_to_ = SIZE_MAX;
  std::string_view text_;
  size_t first_ = 0;
  size_t parted_ = SIZE_MAX;  // where a blank was put in
  char copy_[1024];
  uint64_t line_ = 0, start_ = 0;
  uint64_t next_line_ = 1, next_start_ = 0;
};

// Where a run of sample lines starts: the file offset of its first, and that one's
// position among the samples.
struct SampleRun {
  uint64_t offset = 0;
  size_t first = 0;
};
constexpr size_t kSamplesARun = size_t{1} << 14;
// The block the reader of a run holds, and the longest line it takes whole: a
// reader that may hold longer lines grows to that much (1 MB) at the first line
// that runs past the end of its block.
constexpr size_t kRunReaderBlock = size_t{1} << 17;

// Counts the sample lines, noting in `runs` (when given) where every kSamplesARun
// of them start, and in `lone_cr_line` the first line, counted from 1, that holds
// carriage returns that end no line (0 for none).
size_t count_samples(LineReader& reader, std::vector<SampleRun>* runs, uint64_t& lone_cr_line) {
  reader.rewind();
  size_t n = 0;
  uint64_t line_number = 1;
  lone_cr_line = 0;
  std::string_view line;
  while (reader.read_line(kWholeLine, line)) {
    if (lone_cr_line == 0 && reader.last_has_lone_carriage_return()) lone_cr_line = line_number;
    if (reader.last_ended_line()) ++line_number;
    if (classify_read_line(reader, line).kind != LINE_DOT) continue;
    if (runs != nullptr && n % kSamplesARun == 0) runs->push_back({reader.last_start(), n});
    ++n;
  }
  reader.rewind();
  return n;
}

// The samples as the checks keep them: 44 bytes a sample, and 4 more where the ids
// are out of order or a parent stands after its child.
struct Samples {
  explicit Samples(size_t n) : points(n), ids(n), types(n), links(n) {}
  std::vector<SwcPoint> points;
  std::vector<uint32_t> ids;
  std::vector<int32_t> types;
  std::vector<uint32_t> links;
  std::vector<uint32_t> spare;  // made when needed: the ids' order, then the cycle test's marks
};

// Keeps the values of a sample line that reads at position `p`; true when its parent
// names no sample there can be.
bool keep_sample(Samples& s, size_t p, const SwcLine& v) {
  s.points[p] = {v.x, v.y, v.z, v.radius};
  s.ids[p] = v.id;
  s.types[p] = v.type;
  s.links[p] = v.parent;
  return v.parent == kSwcNoSuchId;
}

// Reports a faulty line's fault on the console and in a diagnostic.
void report_fault(const RunSettings& settings, const RunReport& report, const LineReader& reader,
                  const SampleLines& lines, uint64_t at, const char* message,
                  std::string_view text) {
  report.console->write(message);
  diagnose_fault(settings, report, reader, lines.line(), lines.start(), at, text);
}

// Reads every line, checks its values and keeps the sample. True when some line
// was faulty; `links_faulty` is set for a parent too large to name any sample.
bool read_samples(const RunSettings& settings, const RunReport& report, LineReader& reader,
                  Samples& s, bool& links_faulty) {
  LineLabel label;
  bool faulty = false;
  SampleLines lines(reader, s.ids.size());
  while (lines.next()) {
    const size_t p = lines.position();
    SwcLine v;
    const SwcLineFault fault = scan_swc_line(lines.text(), lines.first(), v);
    if (fault.kind == SwcFault::kNone) {
      links_faulty = keep_sample(s, p, v) || links_faulty;
    } else {
      // Its id, when it reads, still names it: a child of it is not reported too.
      s.ids[p] = fault.value > kSwcId ? v.id : kNoId;
      s.links[p] = kUnread;
      faulty = true;
      FaultText text;
      const uint64_t nul = fault.kind == SwcFault::kFewValues ? lines.nul_at() : kNoNul;
      if (nul != kNoNul) {
        // The values stopped at a NUL byte, not at the line's end.
        const uint64_t at = nul;
        text << "invalid ";
        append_character(text, reader, at);
        report_fault(settings, report, reader, lines, at,
                     "Invalid character(s) found on this line\n", text.view());
      } else {
        const uint64_t at = lines.offset_of(fault.at);
        fault_text(text, fault, v, reader, at);
        report_fault(settings, report, reader, lines, at, swc_fault_message(fault), text.view());
      }
    }
    if (!settings.quiet) label.print(*report.console, static_cast<int64_t>(p + 1));
  }
  return faulty;
}

// The samples of a file read on up to four threads (of `cores`), each run of them a
// task on the reader of the thread that takes it, for a run that shows no progress.
// False, with nothing to be trusted, when a line is faulty or anything else goes
// wrong: the samples are read again in turn, which reports it as it should. Each
// reader holds a block of its own and no more; a longer line, which it would give
// in its short form, is read in turn too.
bool read_samples_side_by_side(const LineReader& reader, const std::vector<SampleRun>& runs,
                               int cores, Samples& s, bool& links_faulty) {
  struct Faulty {};
  const size_t n = s.ids.size();
  const size_t threads = std::min<size_t>({runs.size(), 4, static_cast<size_t>(cores)});
  try {
    std::vector<std::unique_ptr<LineReader>> readers(threads);
    // Per slot: the run it reads, and whether a parent there names no sample.
    std::vector<size_t> run_of(2 * threads);
    std::vector<char> no_parent(2 * threads);
    bool any_no_parent = false;
    const auto read_run = [&](size_t slot, int thread) {
      std::unique_ptr<LineReader>& own = readers[static_cast<size_t>(thread)];
      if (own == nullptr) {
        own = std::make_unique<LineReader>(reader.fd(), kRunReaderBlock, kRunReaderBlock);
        own->allow_exponent_form(true);
        own->keep_values(kSwcValues);
      }
      const size_t r = run_of[slot];
      const size_t end = r + 1 < runs.size() ? runs[r + 1].first : n;
      SampleLines lines(*own, runs[r].offset, runs[r].first, end, kRunReaderBlock);
      bool lost = false;
      while (lines.next()) {
        SwcLine v;
        if (scan_swc_line(lines.text(), lines.first(), v).kind != SwcFault::kNone) throw Faulty{};
        lost = keep_sample(s, lines.position(), v) || lost;
      }
      no_parent[slot] = lost;
      return true;
    };
    TaskGroup group({.slots = 2 * threads, .caller_runs = true},
                    {.run = read_run,
                     .retire = [&](size_t slot, int) {
                       any_no_parent = any_no_parent || no_parent[slot];
                     }});
    group.start_threads(static_cast<int>(threads) - 1);
    for (size_t r = 0; r < runs.size(); ++r) {
      run_of[group.filling()] = r;
      group.submit();
    }
    group.finish();
    links_faulty = links_faulty || any_no_parent;
    return true;
  } catch (...) {
    return false;
  }
}

// Finds each sample's parent by id, marking the repeated ids and the parents that
// name no sample. True when it marked any.
bool resolve_parents(Samples& s) {
  const size_t n = s.ids.size();
  std::vector<uint32_t>& ids = s.ids;
  std::vector<uint32_t>& links = s.links;
  std::vector<uint32_t>& order = s.spare;
  bool marked = false;
  // Files mostly number their samples upwards: then the ids are their own index.
  bool ascending = true;
  for (size_t p = 1; p < n && ascending; ++p) ascending = ids[p - 1] < ids[p];
  if (!ascending) {
    order.resize(n);
    std::iota(order.begin(), order.end(), uint32_t{0});
    std::sort(order.begin(), order.end(), [&ids](uint32_t a, uint32_t b) {
      return ids[a] != ids[b] ? ids[a] < ids[b] : a < b;
    });
    for (size_t k = 1, first = 0; k < n; ++k) {
      if (ids[order[k]] != ids[order[first]]) {
        first = k;
      } else if (ids[order[k]] != kNoId && links[order[k]] != kUnread) {
        links[order[k]] = kRepeatOf | order[first];
        marked = true;
      }
    }
  }
  // The first sample with `id`, or kMissing.
  const auto find = [&](uint32_t id) -> uint32_t {
    if (ascending) {
      const auto it = std::lower_bound(ids.begin(), ids.end(), id);
      return it != ids.end() && *it == id ? static_cast<uint32_t>(it - ids.begin()) : kMissing;
    }
    const auto it = std::lower_bound(order.begin(), order.end(), id,
                                     [&ids](uint32_t at, uint32_t key) { return ids[at] < key; });
    return it != order.end() && ids[*it] == id ? *it : kMissing;
  };
  for (size_t p = 0; p < n; ++p) {
    const uint32_t link = links[p];
    if (link == kSwcRootParent) {
      links[p] = kSwcRoot;
    } else if (link == kSwcNoSuchId) {
      links[p] = kMissing;
      marked = true;
    } else if (link <= kMaxSwcId) {
      // Most parents stand on the line before.
      const bool before = p > 0 && ids[p - 1] == link && !is_repeat(links[p - 1]);
      links[p] = before ? static_cast<uint32_t>(p - 1) : find(link);
      marked = marked || links[p] == kMissing;
    }
  }
  return marked;
}

// Marks every sample that is its own ancestor. True when there is any.
bool mark_cycles(Samples& s) {
  std::vector<uint32_t>& links = s.links;
  std::vector<uint32_t>& state = s.spare;
  constexpr uint32_t kNew = 0, kOnPath = 1, kDone = 2;
  const auto followed = [](uint32_t link) { return link < kSwcRoot; };
  // Where every parent stands before its child, every path of parents goes back in
  // the file to a root: there is no cycle, and no mark is needed.
  uint32_t first_back = 0;
  while (first_back < links.size() &&
         !(followed(links[first_back]) && links[first_back] >= first_back)) {
    ++first_back;
  }
  if (first_back == links.size()) return false;
  state.assign(links.size(), kNew);
  bool marked = false;
  // Each path of parents is followed once: up to a root, a sample already done, or
  // a sample on the path itself, which closes a cycle.
  for (uint32_t u = 0; u < links.size(); ++u) {
    uint32_t x = u;
    while (followed(x) && state[x] == kNew) {
      state[x] = kOnPath;
      x = links[x];
    }
    if (followed(x) && state[x] == kOnPath) {
      uint32_t y = x;
      do {
        const uint32_t parent = links[y];
        links[y] = kCycle;
        state[y] = kDone;
        y = parent;
      } while (y != x);
      marked = true;
    }
    for (uint32_t y = u; followed(y) && state[y] == kOnPath; y = links[y]) state[y] = kDone;
  }
  return marked;
}

// Reads the file again to report the faults of ids and parents, each at its line.
void report_links(const RunSettings& settings, const RunReport& report, LineReader& reader,
                  Samples& s) {
  LineLabel label;
  SampleLines lines(reader, s.ids.size());
  while (lines.next()) {
    const size_t p = lines.position();
    // The coordinates are not needed any more: each sample's x keeps its line, for
    // a later repeat of its id.
    s.points[p].x = static_cast<double>(lines.line());
    const uint32_t link = s.links[p];
    const uint32_t id = s.ids[p];
    if (link != kMissing && link != kCycle && !is_repeat(link)) continue;
    SwcLine v;
    if (scan_swc_line(lines.text(), lines.first(), v).kind != SwcFault::kNone || v.id != id) {
      throw InputChanged{reader.last_start()};
    }
    const char* message = nullptr;
    FaultText text;
    int value = kSwcParent;
    if (is_repeat(link)) {
      message = "Id already used on an earlier line\n";
      value = kSwcId;
      text << "id " << uint64_t(id) << " was given on line "
           << static_cast<uint64_t>(s.points[link - kRepeatOf].x) << " already";
    } else if (link == kMissing) {
      message = "Parent not found in the file\n";
      text << "the parent value ";
      append_quoted(text, v.text[kSwcParent]);
      text << " names no sample of the file";
    } else {
      message = "Sample is its own ancestor\n";
      text << "sample " << uint64_t(id);
      if (v.parent == id) {
        text << " is its own parent";
      } else {
        text << " is its own ancestor: its parent " << uint64_t(v.parent) << " leads back to it";
      }
    }
    if (!settings.quiet) label.print(*report.console, static_cast<int64_t>(p));
    report_fault(settings, report, reader, lines, lines.offset_of(v.start[value]), message,
                 text.view());
  }
}

}  // namespace

SwcTree read_swc_file(const RunSettings& settings, const RunReport& report, LineReader& reader,
                      SwcKept kept) {
  reader.allow_exponent_form(true);
  reader.keep_values(kSwcValues);
  // The progress counts the lines in turn; without it, and from a file, runs of
  // samples are read side by side.
  std::vector<SampleRun> runs;
  const int cores = cores_allowed();
  const bool side_by_side_wanted = settings.quiet && reader.fd() >= 0 && cores > 1;
  uint64_t lone_cr_line = 0;
  const size_t n = count_samples(reader, side_by_side_wanted ? &runs : nullptr, lone_cr_line);
  write_check_header(settings, report);
  if (lone_cr_line != 0) note_carriage_returns(report, lone_cr_line);
  if (n > kMostSwcSamples) {
    report.console->write("Too many samples in the file\n");
    diagnose(report, "error: the file holds more samples than the 2147483631 that can be read");
    finish_check(settings, report, true);
  }
  Samples s(n);
  bool links_faulty = false;
  const bool side_by_side =
      runs.size() > 1 && read_samples_side_by_side(reader, runs, cores, s, links_faulty);
  const bool lines_faulty = !side_by_side && read_samples(settings, report, reader, s, links_faulty);
  links_faulty = resolve_parents(s) || links_faulty;
  links_faulty = mark_cycles(s) || links_faulty;
  if (links_faulty) report_links(settings, report, reader, s);
  finish_check(settings, report, lines_faulty || links_faulty);
  reader.rewind();
  return SwcTree(std::move(s.points), std::move(s.ids), std::move(s.types), std::move(s.links),
                 std::move(s.spare), kept);
}

}  // namespace zerb
