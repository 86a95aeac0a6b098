// The mesh formats read by the programs people read them with: Blender imports each
// format of every example (its box is the dots' extents, its vertices the file's)
// and renders the GLB; the glTF Validator finds nothing wrong with any GLB; admesh
// finds every STL closed. Each is skipped where its program is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "format_rows_util.h"
#include "process_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::run_process;
using testing::run_zerb_binary;
using testing::find_program;
using testing::node_modules;
using testing::run_validator;
using testing::TempDir;
using testing::write_file;

// Which programs read each mesh format here (blender_import.py imports it by its
// name's ending).
struct Readers {
  const char* format;
  bool blender = false;
  bool gltf_validator = false;
  bool admesh = false;
};
const Readers kReaders[] = {
    {.format = "ply", .blender = true},
    {.format = "glb", .blender = true, .gltf_validator = true},
    {.format = "obj", .blender = true},
    {.format = "stl", .blender = true, .admesh = true},
};

// The long options of the mesh formats that `reads` says are read.
std::vector<std::string> formats_read(bool Readers::*reads) {
  std::vector<std::string> formats;
  for (const FormatRow* row : testing::rows_of(FormatFamily::kMesh)) {
    const Readers* r = testing::expected_for(kReaders, *row);
    if (r != nullptr && r->*reads) formats.push_back(testing::format_name(*row));
  }
  return formats;
}

// Every mesh format is read by a program of its own people use, not by this
// program's tests alone.
TEST(MeshReaders, EveryMeshFormatHasAReader) {
  for (const FormatRow* row : testing::rows_of(FormatFamily::kMesh)) {
    const Readers* r = testing::expected_for(kReaders, *row);
    if (r == nullptr) continue;
    EXPECT_TRUE(r->blender || r->gltf_validator || r->admesh) << testing::format_name(*row);
  }
}

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(ZERB_SOURCE_DIR "/examples")) {
    const std::string ext = e.path().extension().string();
    if (ext == ".zrb" || ext == ".swc") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The options an example is meant for.
std::vector<std::string> meant_for(const std::string& example) {
  if (example == "ring") return {"/c"};
  if (example == "chains" || example == "colors") return {"/m"};
  if (example == "neuron") return {"--swc"};
  return {};
}

// Converts the example into `format` in `dir`; the file's path.
std::string convert(const TempDir& dir, const std::string& example, const std::string& format,
                    std::vector<std::string> extra = {}) {
  std::vector<std::string> args = meant_for(example);
  args.insert(args.end(), extra.begin(), extra.end());
  const std::string out = dir.file(example + "." + format);
  args.insert(args.end(), {"--" + format, "/qt", "-i",
                           std::string(ZERB_SOURCE_DIR) + "/examples/" + example +
                               (example == "neuron" ? ".swc" : ".zrb"),
                           "-o",
                           out});
  EXPECT_EQ(run_zerb_binary(args, dir.path()).exit_code, 0) << example << " " << format;
  return out;
}

// The extents of the example's dots, from the comment of its OBJ under /bo /b.
std::vector<double> extents_of(const TempDir& dir, const std::string& example) {
  const std::string obj = read_file(convert(dir, example, "obj", {"/bo", "/b", "/9"}));
  std::vector<double> e;  // max x y z, min x y z
  for (const char* key : {"# ZERB Extents max", "# ZERB Extents min"}) {
    std::istringstream line(obj.substr(obj.find(key) + std::string(key).size()));
    for (int i = 0; i < 3; ++i) {
      double v;
      line >> v;
      e.push_back(v);
    }
  }
  return e;
}

uint64_t ply_vertices(const std::string& path) {
  const std::string head = read_file(path).substr(0, 4096);
  return std::stoull(head.substr(head.find("element vertex ") + 15));
}

// The PATH Blender is run with: its own folder first. A Blender built against the
// system's Python looks for that interpreter on PATH to find its library; a
// virtualenv's or pyenv's python found first would hide the system's modules
// (numpy, which the glTF importer needs) from it.
std::string blender_path(const std::string& blender) {
  const char* path = std::getenv("PATH");
  return "PATH=" + std::filesystem::canonical(blender).parent_path().string() + ":" +
         (path != nullptr ? path : "");
}

TEST(MeshReaders, BlenderImportsEachFormatOfEveryExample) {
  TempDir dir;
  const std::string blender = find_program(dir, "blender");
  if (blender.empty()) {
    GTEST_SKIP() << "blender is not installed: the meshes were not imported (apt-get install blender)";
  }
  std::vector<std::string> files;
  for (const std::string& example : example_names()) {
    for (const std::string& format : formats_read(&Readers::blender)) {
      files.push_back(convert(dir, example, format));
    }
  }
  // The GLB of the coloured example is rendered last.
  files.push_back(convert(dir, "colors", "glb", {"--color", "rgb"}));
  std::vector<std::string> args = {blender_path(blender), blender, "-b", "--factory-startup",
                                   "--python",
                                   std::string(ZERB_SOURCE_DIR) + "/tests/blender_import.py", "--"};
  args.insert(args.end(), files.begin(), files.end());
  args.insert(args.end(), {"--render", dir.file("render.png")});
  const auto r = run_process("/usr/bin/env", args, dir.path());
  if (r.output.find("MISSING numpy") != std::string::npos) {
    GTEST_SKIP() << "Blender's Python has no numpy, which its glTF importer needs "
                    "(apt-get install python3-numpy)";
  }
  std::istringstream lines(r.output);
  int results = 0;
  bool rendered = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag, file;
    words >> tag >> file;
    if (tag == "RENDERED") {
      long shown = 0, total = 0;
      words >> shown >> total;
      // The object, not an empty picture, and not all of it either.
      EXPECT_GT(shown, total / 20) << line;
      EXPECT_LT(shown, total * 9 / 10) << line;
      rendered = true;
      continue;
    }
    if (tag != "RESULT") continue;
    ++results;
    int objects = 0;
    uint64_t vertices = 0;
    double box[6];  // min x y z, max x y z
    words >> objects >> vertices >> box[0] >> box[1] >> box[2] >> box[3] >> box[4] >> box[5];
    EXPECT_EQ(objects, 1) << line;
    const std::string example = file.substr(0, file.find('.'));
    const std::string ply = dir.file(example + ".ply");
    EXPECT_EQ(vertices, ply_vertices(ply)) << line;
    const std::vector<double> e = extents_of(dir, example);
    for (int i = 0; i < 3; ++i) {
      const double size = e[size_t(i)] - e[size_t(i) + 3];
      EXPECT_NEAR(box[i], e[size_t(i) + 3], size * 0.01) << line;
      EXPECT_NEAR(box[i + 3], e[size_t(i)], size * 0.01) << line;
    }
  }
  EXPECT_EQ(results, static_cast<int>(files.size())) << r.output;
  EXPECT_TRUE(rendered) << r.output;
}

TEST(MeshReaders, TheGltfValidatorFindsNothingInAnyGlb) {
  TempDir dir;
  const std::string modules = node_modules();
  const std::string node = find_program(dir, "node");
  if (node.empty() || !std::filesystem::exists(modules + "/gltf-validator")) {
    GTEST_SKIP() << "the glTF Validator is not installed (npm install --prefix "
                    "~/.cache/zerb gltf-validator; .ci/run does)";
  }
  std::vector<std::string> files;
  for (const std::string& format : formats_read(&Readers::gltf_validator)) {
    for (const std::string& example : example_names()) {
      const std::string plain = dir.file(example + ".plain." + format);
      std::filesystem::rename(convert(dir, example, format), plain);
      files.push_back(plain);
      files.push_back(convert(dir, example, format, {"--color", "chain", "/b"}));
    }
  }
  const auto reports = run_validator(dir, node, modules, files);
  ASSERT_EQ(reports.size(), files.size()) << "the validator did not run";
  for (const auto& report : reports) {
    EXPECT_EQ(report.errors, 0) << report.line;
    EXPECT_EQ(report.warnings, 0) << report.line;
  }
}

TEST(MeshReaders, AdmeshFindsEveryStlClosed) {
  TempDir dir;
  const std::string admesh = find_program(dir, "admesh");
  if (admesh.empty()) {
    GTEST_SKIP() << "admesh is not installed (apt-get install admesh)";
  }
  for (const std::string& format : formats_read(&Readers::admesh)) {
    for (const std::string& example : example_names()) {
      const auto r = run_process(admesh, {convert(dir, example, format)}, dir.path());
      ASSERT_EQ(r.exit_code, 0) << example << r.output;
      // What admesh found before it changed anything: the first number of each line.
      const auto first_count = [&](const std::string& key) {
        const size_t at = r.output.find(key);
        return at == std::string::npos ? -1
                                       : std::atol(r.output.c_str() + r.output.find(':', at) + 1);
      };
      EXPECT_EQ(first_count("Total disconnected facets"), 0) << example << r.output;
      EXPECT_EQ(first_count("Degenerate facets"), 0) << example << r.output;
      EXPECT_EQ(first_count("Edges fixed"), 0) << example << r.output;
      EXPECT_EQ(first_count("Facets reversed"), 0) << example << r.output;
      const size_t volume = r.output.find(':', r.output.find("Volume"));
      EXPECT_GT(std::atof(r.output.c_str() + volume + 1), 0) << example;
    }
  }
}

}  // namespace
}  // namespace zerb
