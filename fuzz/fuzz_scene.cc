// Fuzz target: bytes as a dot file through the checking pass and, when it passes,
// the generation pass in memory, with the scene checked against a model of its own;
// when it fails, the generation pass alone, which must refuse the file or write a
// scene without nan or inf.
//
// Input: two bytes that choose the settings, then the dot file. The model below
// reads the file and counts spheres and connectors without the product's code, so
// a disagreement is a fault in one of the two.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "input/check_input.h"
#include "input/line_reader.h"
#include "common/report.h"
#include "formats/format_sink.h"
#include "pass/generate.h"
#include "common/out_stream.h"

namespace {

using zerb::RunSettings;

// Prints what went wrong and stops, so libFuzzer keeps the input as a crash.
[[noreturn]] void finding(const char* what, long long expected, long long got) {
  std::fprintf(stderr, "fuzz_scene: %s: expected %lld, got %lld\n", what, expected, got);
  std::abort();
}

void expect_eq(const char* what, long long expected, long long got) {
  if (expected != got) finding(what, expected, got);
}

RunSettings settings_from(uint8_t a, uint8_t b) {
  RunSettings s;
  switch (a & 3) {
    case 0: s.format = zerb::FORMAT_POVRAY; break;
    case 1: s.format = zerb::FORMAT_VIVID; break;
    case 2: s.format = zerb::FORMAT_POLYRAY; s.polyray_type = 1; break;
    case 3: s.format = zerb::FORMAT_POLYRAY; s.polyray_type = 2; break;
  }
  switch ((a >> 2) & 3) {
    case 1: s.spheres_only = true; break;
    case 2: s.connectors_only = true; break;
    case 3: s.cylinders_only = true; break;
  }
  switch ((a >> 4) & 3) {
    case 1: s.close_chain = true; break;
    case 2: s.multiple_composites = true; break;
    case 3: s.bounds_only = true; break;
  }
  s.sphere_primitives = (a & 0x40) != 0;
  s.quiet = (a & 0x80) != 0;
  // Quiet runs read numbers in exponent form too, so each rule set has its half.
  s.exponents = s.quiet;
  s.sphere_bounds = (b & 1) != 0;
  s.bounds = (b & 2) != 0;
  s.pre_texture_transforms = (b & 4) != 0;
  s.no_declarations = (b & 8) != 0;
  static constexpr int kPrecisions[4] = {6, 0, 3, 9};
  static constexpr double kFudges[4] = {0.0, 10.0, 100.0, 25536.0};
  s.precision = kPrecisions[(b >> 4) & 3];
  s.fudge_percent = kFudges[(b >> 6) & 3];
  // The 3.7 text has no fudge: the classic text's largest fudge stands for it.
  if (s.format == zerb::FORMAT_POVRAY && (b >> 6) == 3) s.format = zerb::FORMAT_POV37;
  // Primitive spheres also colour the POV-Ray scenes, each mode with a precision.
  if (s.sphere_primitives && (s.format == zerb::FORMAT_POVRAY || s.format == zerb::FORMAT_POV37)) {
    static constexpr zerb::ColorMode kModes[4] = {zerb::ColorMode::kRgb, zerb::ColorMode::kValue,
                                                  zerb::ColorMode::kChain, zerb::ColorMode::kRgb};
    s.color = kModes[(b >> 4) & 3];
  }
  return s;
}

// ---- The model: the file as a line read into a fixed buffer takes it.

struct Dot {
  double x, y, z, r;
};

enum Kind { BLANK, COMMENT, DOT };

struct Line {
  Kind kind;
  Dot dot;
};

bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Longest stretch between line feeds and NUL bytes, the last one included, + 2.
int64_t model_line_size(std::string_view file) {
  int64_t longest = 0, current = 0;
  for (char c : file) {
    if (c == '\n' || c == '\0') {
      if (current > longest) longest = current;
      current = 0;
    } else {
      ++current;
    }
  }
  if (current > longest) longest = current;
  return longest + 2;
}

double value_of(std::string_view text) {
  std::string s(text);
  return std::strtod(s.c_str(), nullptr);
}

std::vector<Line> model_lines(std::string_view file, int64_t line_size) {
  std::vector<Line> lines;
  const size_t most = static_cast<size_t>(line_size - 1);
  size_t pos = 0;
  while (pos < file.size()) {
    size_t take = std::min(most, file.size() - pos);
    std::string_view piece = file.substr(pos, take);
    size_t nl = piece.find('\n');
    if (nl != std::string_view::npos) piece = piece.substr(0, nl + 1);
    pos += piece.size();
    piece = piece.substr(0, piece.find('\0'));  // the buffer's text ends at a NUL

    size_t i = 0;
    while (i < piece.size() && white(piece[i])) ++i;
    if (i == piece.size()) {
      lines.push_back({BLANK, {}});
      continue;
    }
    if (piece[i] == ';') {
      lines.push_back({COMMENT, {}});
      continue;
    }
    double v[4] = {0, 0, 0, 0};
    for (double& value : v) {
      while (i < piece.size() && white(piece[i])) ++i;
      size_t start = i;
      while (i < piece.size() && !white(piece[i])) ++i;
      value = value_of(piece.substr(start, i - start));
    }
    lines.push_back({DOT, {v[0], v[1], v[2], v[3]}});
  }
  return lines;
}

// Whether the connector of the step from `a` to `b` shows in the scene.
bool connector_written(const RunSettings& s, const Dot& a, const Dot& b) {
  if (s.spheres_only || s.bounds_only) return false;
  const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y), dz = std::fabs(b.z - a.z);
  const double length = std::sqrt((dx * dx + dy * dy) + dz * dz);
  if (length == 0) return false;  // two dots at one place
  if (s.format != zerb::FORMAT_POVRAY) return true;
  // POV-Ray draws a zero scale at unit size, so a zero radius writes nothing.
  if (a.r == b.r || s.cylinders_only) return a.r != 0;
  const double big = a.r >= b.r ? a.r : b.r;
  const double small = a.r >= b.r ? b.r : a.r;
  const double d2 = small / (big - small) * length;
  const double d1 = length + d2;
  const double o1 = big * big / d1;
  const double o2 = small == 0 ? 0.0 : small * small / d2;
  const double f = (length - o1) + o2;
  const double ring1 = std::sqrt(big * big - o1 * o1);
  const double ring2 = std::sqrt(small * small - o2 * o2);
  const double k = f / std::fabs(ring1 - ring2);
  const bool cone = big - small < length && std::isfinite(d2) && std::isfinite(d1) &&
                    std::isfinite(o1) && std::isfinite(o2) && std::isfinite(f) &&
                    std::isfinite(ring1) && std::isfinite(ring2) && std::isfinite(k);
  return cone || small != 0;  // else the cylinder of the smaller radius
}

bool sphere_written(const RunSettings& s, const Dot& d) {
  if (s.connectors_only || s.bounds_only) return false;
  return s.format != zerb::FORMAT_POVRAY || d.r != 0;
}

struct Expected {
  long long spheres = 0;
  long long connectors = 0;
  long long plain_items = 0;  // PolyRay type 2: union items without an operator
  long long dot_counter = 1;
  bool empty = false;         // no dot at all: nothing is written
  bool any_item = false;

  // The union's first item has no operator, nor has the connector of the very
  // first step; every other item has one.
  void sphere(bool written) {
    if (!written) return;
    ++spheres;
    if (!any_item) ++plain_items;
    any_item = true;
  }
  void connector(bool written) {
    if (!written) return;
    ++connectors;
    if (!any_item || dot_counter == 1) ++plain_items;
    any_item = true;
  }
};

Expected model_scene(const RunSettings& s, const std::vector<Line>& lines) {
  Expected e;
  size_t i = 0;
  while (i < lines.size() && lines[i].kind != DOT) ++i;
  if (i == lines.size()) {
    e.empty = true;
    return e;
  }
  const Dot first = lines[i].dot;
  Dot prev = first;
  e.sphere(sphere_written(s, first));
  for (++i; i < lines.size(); ++i) {
    if (lines[i].kind == COMMENT) continue;
    if (lines[i].kind == BLANK) {
      size_t next = i + 1;
      while (next < lines.size() && lines[next].kind != DOT) ++next;
      if (next == lines.size()) break;  // no chain break: nothing follows
      ++e.dot_counter;
      if (s.multiple_composites) {  // the next dot starts a chain of its own
        i = next;
        prev = lines[i].dot;
        e.sphere(sphere_written(s, prev));
      }
      continue;
    }
    const Dot& cur = lines[i].dot;
    e.connector(connector_written(s, prev, cur));
    e.sphere(sphere_written(s, cur));
    ++e.dot_counter;
    prev = cur;
  }
  if (s.close_chain && (prev.x != first.x || prev.y != first.y || prev.z != first.z)) {
    e.connector(connector_written(s, prev, first));
    if (!s.quiet) ++e.dot_counter;
  }
  return e;
}

// ---- What the scene holds.

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

long long brace_delta(std::string_view text) {
  long long d = 0;
  for (char c : text) d += (c == '{') - (c == '}');
  return d;
}

struct Counted {
  long long spheres = 0;
  long long connectors = 0;
  long long plain_items = 0;
  long long fillers = 0;  // spheres of radius 0 that make up a union's two items
};

// A 3.7 item: POV-Ray refuses a cone or cylinder whose two ends are written alike,
// and a union of fewer than two items draws a warning.
void count_pov37_item(std::string_view t, Counted& c) {
  // A sphere of radius 0 keeps an object with no item declared, or makes up a union's
  // two items; it draws nothing.
  if (starts_with(t, "sphere { <")) ++(t.ends_with(", 0 }") ? c.fillers : c.spheres);
  if (starts_with(t, "#declare ") && t.ends_with(" = union {")) c.plain_items = -1;
  if (!starts_with(t, "cylinder { <") && !starts_with(t, "cone { <")) return;
  ++c.connectors;
  const size_t a = t.find('<'), a_end = t.find('>', a);
  const size_t b = t.find('<', a_end), b_end = t.find('>', b);
  if (b_end == std::string_view::npos) finding("a connector without two end points", 0, 1);
  if (t.substr(a, a_end - a) == t.substr(b, b_end - b)) {
    finding("a connector whose ends are written alike", 0, 1);
  }
}

Counted count_scene(const RunSettings& s, std::string_view scene) {
  Counted c;
  long long depth = 0;        // braces open in the whole scene
  long long bound_depth = 0;  // braces open inside a bounding block
  bool first_item = true;     // PolyRay type 2: the union's first item
  while (!scene.empty()) {
    size_t nl = scene.find('\n');
    std::string_view line = scene.substr(0, nl);
    scene.remove_prefix(nl == std::string_view::npos ? scene.size() : nl + 1);

    for (char ch : line) {
      depth += (ch == '{') - (ch == '}');
      if (depth < 0) finding("a closing brace with none open", 0, depth);
    }
    std::string_view t = trimmed(line);
    if (s.format == zerb::FORMAT_POV37) {
      count_pov37_item(t, c);
      continue;
    }
    if (s.format == zerb::FORMAT_POVRAY) {
      // The bounding block's shapes are neither dots nor connectors.
      if (bound_depth > 0 || starts_with(t, "bounded_by {")) {
        bound_depth += brace_delta(line);
        continue;
      }
      if (t == "Dot" || starts_with(t, "sphere { <")) ++c.spheres;
      if (t == "Connector_1" || t == "quadric { Connector_2 }") ++c.connectors;
      continue;
    }
    if (s.format == zerb::FORMAT_VIVID) {
      if (starts_with(line, "sphere { center ")) ++c.spheres;
      if (starts_with(line, "cone   { base ")) ++c.connectors;
      continue;
    }
    std::string_view item = line;
    if (s.polyray_type == 2 &&
        (starts_with(line, "   object {") || starts_with(line, "+  object {"))) {
      const bool plain = starts_with(line, "   ");
      if (first_item && !plain) finding("a union that begins with an operator", 0, 1);
      first_item = false;
      c.plain_items += plain;
      item = line.substr(3);
    }
    if (starts_with(item, "object { sphere ")) ++c.spheres;
    if (starts_with(item, "object { cone ")) ++c.connectors;
  }
  expect_eq("braces left open at the end of the scene", 0, depth);
  return c;
}

void check_no_nan_or_inf(std::string_view scene) {
  std::string lower(scene);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  if (lower.find("nan") != std::string::npos) finding("\"nan\" in the scene", 0, 1);
  if (lower.find("inf") != std::string::npos) finding("\"inf\" in the scene", 0, 1);
}

// Everything a run of both passes writes, with every piece longer than `max_held`
// bytes read in its short form.
struct RunTexts {
  std::string console, errors, scene;
  bool operator==(const RunTexts&) const = default;
};

RunTexts run_both_passes(const RunSettings& settings, std::string_view file, size_t max_held,
                         zerb::ShapePlan plan = zerb::ShapePlan{0, 1}) {
  RunTexts t;
  zerb::OutStream console(&t.console);
  zerb::OutStream errors(&t.errors);
  zerb::OutStream out(&t.scene);
  zerb::RunReport report;
  report.console = &console;
  report.errors = &errors;
  zerb::PassSetup setup;
  setup.shape_plan = plan;
  zerb::LineReader reader(file, max_held);
  zerb::apply_line_rules(reader, settings);
  try {
    int64_t line_size = reader.measure_longest_line();
    check_input_file(settings, report, reader, line_size);
    line_size = reader.measure_longest_line();
    generate_scene(settings, report, setup, reader, line_size, out);
  } catch (const zerb::RunExit&) {
  } catch (const zerb::InputReadError&) {
  }
  console.flush();
  errors.flush();
  out.flush();
  return t;
}

}  // namespace

// One run in memory: the console text and the scene go to strings.
struct Run {
  std::string console_text;
  zerb::OutStream console{&console_text};
  const RunSettings& settings;
  zerb::RunReport report;
  std::string scene;
  zerb::OutStream out{&scene};
  zerb::LineReader reader;
  zerb::PassResult result;
  Run(const RunSettings& s, std::string_view file) : settings(s), reader(file) {
    zerb::apply_line_rules(reader, settings);
    report.console = &console;
  }
  void generate(int64_t line_size) {
    result = generate_scene(settings, report, zerb::PassSetup{}, reader, line_size, out);
  }
};

// The generation pass over a file the checking pass refused, as a dot file changed
// after its checks delivers it: the pass refuses it, or writes a sound scene.
void generate_unchecked(const RunSettings& settings, std::string_view file) {
  Run run(settings, file);
  try {
    run.generate(run.reader.measure_longest_line());
  } catch (const zerb::InputChanged&) {
    return;  // refused: the run ends without a scene
  }
  run.out.flush();
  check_no_nan_or_inf(run.scene);
  count_scene(settings, run.scene);  // braces that balance
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const RunSettings settings = settings_from(data[0], data[1]);
  const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
  // Long lines read in their short form give every byte that whole ones give.
  if (!(run_both_passes(settings, file, 1 + data[1] % 32) ==
        run_both_passes(settings, file, SIZE_MAX))) {
    finding("a piece read in its short form gives other text", 0, 1);
  }
  // Shapes shared among threads in chunks of a few give the text of one thread.
  if (!(run_both_passes(settings, file, SIZE_MAX, zerb::ShapePlan{2, 1u + data[0] % 5}) ==
        run_both_passes(settings, file, SIZE_MAX))) {
    finding("shapes shared among threads give other text", 0, 1);
  }

  Run run(settings, file);
  zerb::LineReader& reader = run.reader;
  zerb::OutStream& out = run.out;
  const std::string& scene = run.scene;
  int64_t line_size = 0;
  try {
    line_size = reader.measure_longest_line();
    expect_eq("line size", model_line_size(file), line_size);
    check_input_file(settings, run.report, reader, line_size);
    line_size = reader.measure_longest_line();
    run.generate(line_size);
  } catch (const zerb::RunExit&) {
    generate_unchecked(settings, file);  // a faulty file ends the run; no finding
    return 0;
  } catch (const zerb::InputReadError&) {
    return 0;
  } catch (const zerb::InputChanged&) {
    finding("a checked file refused by the generation pass", 0, 1);
  }
  out.flush();

  const Expected e = model_scene(settings, model_lines(file, line_size));
  if (e.empty) {
    expect_eq("scene bytes of a file with no dot", 0, static_cast<long long>(scene.size()));
    expect_eq("dot counter of a file with no dot", 1, run.result.dot_counter);
    return 0;
  }
  check_no_nan_or_inf(scene);
  const Counted c = count_scene(settings, scene);
  if (settings.format == zerb::FORMAT_POV37) {
    // Items are left out by their written numbers, which the model does not know.
    if (c.plain_items == -1 && c.spheres + c.connectors + c.fillers < 2) {
      finding("a union of fewer than two items", 2, c.spheres + c.connectors + c.fillers);
    }
    if (c.spheres > e.spheres) finding("more spheres than dots", e.spheres, c.spheres);
    expect_eq("dot counter", e.dot_counter, run.result.dot_counter);
    return 0;
  }
  expect_eq("spheres", e.spheres, c.spheres);
  expect_eq("connectors", e.connectors, c.connectors);
  expect_eq("dot counter", e.dot_counter, run.result.dot_counter);
  if (settings.format == zerb::FORMAT_POLYRAY && settings.polyray_type == 2) {
    expect_eq("union items without an operator", e.plain_items, c.plain_items);
  }
  return 0;
}
