// Fuzz target: bytes as an SWC file through its checks and, when it passes, the
// tree pass in memory, with the scene counted against a model of its own: every
// sample one sphere, every link of nonzero length one connector, but for each
// three-point soma, one sphere whose sides' children hang from its centre.
//
// Input: one byte that chooses the settings, then the file. The model reads the
// passed file with strtod, without the product's code.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/out_stream.h"
#include "common/report.h"
#include "input/line_reader.h"
#include "input/swc_check.h"
#include "formats/format_sink.h"
#include "pass/generate.h"
#include "formats/format_table.h"

namespace {

using zerb::RunSettings;

// Aborting is what makes a mismatch count as a crash for the fuzzer. It must not return: the
// caller that finds no parent goes on to dereference that lookup's result.
[[noreturn]] void finding(const char* what, long long expected, long long got) {
  std::fprintf(stderr, "fuzz_swc: %s: expected %lld, got %lld\n", what, expected, got);
  std::abort();
}

RunSettings settings_from(uint8_t a) {
  RunSettings s;
  s.quiet = true;
  s.swc = true;
  switch (a & 3) {
    case 0: s.format = zerb::FORMAT_VIVID; break;
    case 1: s.format = zerb::FORMAT_POV37; break;
    case 2: s.format = zerb::FORMAT_POVRAY; break;
    case 3: s.format = zerb::format_of_long_option("obj")->format; break;
  }
  static constexpr zerb::ColorMode kModes[4] = {zerb::ColorMode::kNone, zerb::ColorMode::kType,
                                                zerb::ColorMode::kChain, zerb::ColorMode::kNone};
  if (s.format != zerb::FORMAT_VIVID) s.color = kModes[(a >> 2) & 3];
  s.cylinders_only = (a & 0x10) != 0;
  s.precision = (a & 0x20) != 0 ? 2 : 6;
  if ((a & 0x40) != 0) s.min_radius = 0.5;
  if ((a & 0x80) != 0) s.radius_scale = 0.25;
  s.sides = 3 + (a >> 5);
  return s;
}

bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct ModelSample {
  double x, y, z, radius;
  long long type, parent;
  bool side = false;  // of a three-point soma: drawn as its centre
};

// The samples of a file that passed, by id.
std::map<long long, ModelSample> model_samples(std::string_view file) {
  std::map<long long, ModelSample> samples;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    std::string line(file.substr(pos, end - pos));
    pos = end + 1;
    size_t i = 0;
    while (i < line.size() && white(line[i])) ++i;
    if (i == line.size() || line[i] == '#') continue;
    double v[7];
    for (double& value : v) {
      while (i < line.size() && white(line[i])) ++i;
      const size_t start = i;
      while (i < line.size() && !white(line[i])) ++i;
      value = std::strtod(line.substr(start, i - start).c_str(), nullptr);
    }
    samples[static_cast<long long>(v[0])] = {v[2],
                                             v[3],
                                             v[4],
                                             v[5],
                                             static_cast<long long>(v[1]),
                                             v[6] < 0 ? -1 : static_cast<long long>(v[6])};
  }
  // A root of type 1 and radius r > 0 with exactly two children of type 1, at its
  // centre -r and +r along y with radius r (each within r/100), neither of them
  // with a child of type 1.
  std::map<long long, std::vector<long long>> children;
  for (const auto& [id, sample] : samples) {
    if (sample.parent >= 0) children[sample.parent].push_back(id);
  }
  for (const auto& [id, c] : samples) {
    if (c.parent >= 0 || c.type != 1 || !(c.radius > 0)) continue;
    std::vector<long long> soma;
    for (long long k : children[id]) {
      if (samples[k].type == 1) soma.push_back(k);
    }
    if (soma.size() != 2) continue;
    const double tolerance = c.radius / 100;
    bool is_soma = true;
    int below = 0;
    for (long long k : soma) {
      const ModelSample& side = samples[k];
      const double dy = side.y < c.y ? -c.radius : c.radius;
      below += side.y < c.y;
      is_soma = is_soma && std::fabs(side.x - c.x) <= tolerance &&
                std::fabs(side.y - (c.y + dy)) <= tolerance &&
                std::fabs(side.z - c.z) <= tolerance &&
                std::fabs(side.radius - c.radius) <= tolerance;
      for (long long g : children[k]) is_soma = is_soma && samples[g].type != 1;
    }
    if (!is_soma || below != 1) continue;
    for (long long k : soma) samples[k].side = true;
  }
  return samples;
}

long long count_of(const std::string& scene, std::string_view word) {
  long long n = 0;
  for (size_t at = scene.find(word); at != std::string::npos; at = scene.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const RunSettings s = settings_from(data[0]);
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string console_text, scene;
  zerb::OutStream console(&console_text);
  zerb::OutStream out(&scene);
  zerb::RunReport report;
  report.console = &console;
  zerb::LineReader reader(file, 1 + data[0] % 64);
  zerb::PassResult result;
  size_t samples = 0;
  try {
    const zerb::SwcTree tree = zerb::read_swc_file(
        s, report, reader, {.ids = false, .types = s.color == zerb::ColorMode::kType});
    samples = tree.size();
    result = zerb::generate_tree_scene(s, report, zerb::PassSetup{}, tree, out);
  } catch (const zerb::RunExit&) {
    return 0;  // a faulty file: reported, no scene
  }
  out.flush();
  if (scene.find("nan") != std::string::npos || scene.find("inf") != std::string::npos) {
    finding("nan or inf in the scene", 0, 1);
  }
  const auto model = model_samples(file);
  if (model.size() != samples) finding("samples", static_cast<long long>(model.size()), samples);
  long long links = 0, zero = 0, sides = 0;
  for (const auto& [id, sample] : model) {
    if (sample.side) ++sides;
    if (sample.parent < 0 || sample.side) continue;
    auto parent = model.find(sample.parent);
    if (parent == model.end()) finding("a parent that passed but names no sample", 0, 1);
    if (parent->second.side) parent = model.find(parent->second.parent);
    ++links;
    const ModelSample& p = parent->second;
    if (p.x == sample.x && p.y == sample.y && p.z == sample.z) ++zero;
  }
  if (static_cast<long long>(result.zero_length_links) != zero) {
    finding("links of zero length", zero, static_cast<long long>(result.zero_length_links));
  }
  // Vivid writes every sphere and every connector of nonzero length.
  if (s.format == zerb::FORMAT_VIVID && samples > 0) {
    const long long spheres = count_of(scene, "sphere {"), cones = count_of(scene, "cone   {");
    if (spheres != static_cast<long long>(samples) - sides) {
      finding("spheres", static_cast<long long>(samples) - sides, spheres);
    }
    if (cones != links - zero) finding("connectors", links - zero, cones);
  }
  return 0;
}
