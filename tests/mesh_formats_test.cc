// Tests of the mesh formats as files: each one read back by a small reader of the
// test's own, its counts and lengths as its header says, every piece closed and
// wound one way, and every format holding one and the same mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "format_rows_util.h"
#include "process_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::run_zerb_binary;
using testing::TempDir;
using testing::write_file;

// The one form that the four readers turn their files into, so that open_edges() and volume() need
// no knowledge of a format. Triangles hold vertex numbers from 0, vertex i having its coordinates
// at xyz[3 * i] to xyz[3 * i + 2].
struct Mesh {
  std::vector<float> xyz;            // three a vertex
  std::vector<uint32_t> triangles;   // three a triangle
  std::string error;                 // why the file did not read, or empty
};

uint32_t u32(const std::string& b, size_t at) {
  uint32_t v;
  // Copied rather than cast, as an offset need not be aligned: a PLY face has its first index one
  // byte into its record. The bytes are taken in the host's order, which fits these little-endian
  // files on a little-endian host.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
float f32(const std::string& b, size_t at) {
  float v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The number after `key` in `text` (the first one from `from` on).
uint64_t number_after(const std::string& text, const std::string& key, size_t from = 0) {
  const size_t at = text.find(key, from);
  // A key that is absent gives UINT64_MAX, since 0 is a count a file may really hold. A `from` of
  // npos, left by a search that failed before, ends here too.
  if (at == std::string::npos) return UINT64_MAX;
  return std::stoull(text.substr(at + key.size()));
}

Mesh read_ply(const std::string& b) {
  Mesh m;
  const size_t end = b.find("end_header\n");
  if (!b.starts_with("ply\nformat binary_little_endian 1.0\n") || end == std::string::npos) {
    m.error = "no PLY header";
    return m;
  }
  const std::string head = b.substr(0, end);
  const uint64_t v = number_after(head, "element vertex ");
  const uint64_t f = number_after(head, "element face ");
  // The colour follows 24 bytes of other vertex data, and its three bytes make 27.
  const size_t stride = head.find("property uchar red") != std::string::npos ? 27 : 24;
  size_t at = end + 11;
  // A face is 13 bytes: one for its number of corners and three indices of four. Eight vertices
  // without colour and twelve faces would take 8 * 24 + 12 * 13 = 348 bytes after the header. The
  // loops below rely on this check for their bounds.
  if (b.size() != at + v * stride + f * 13) {
    m.error = "size " + std::to_string(b.size()) + " is not the header's";
    return m;
  }
  for (uint64_t i = 0; i < v; ++i, at += stride) {
    for (int k = 0; k < 3; ++k) m.xyz.push_back(f32(b, at + 4 * size_t(k)));
  }
  for (uint64_t i = 0; i < f; ++i, at += 13) {
    if (b[at] != 3) m.error = "a face of other than three corners";
    for (int k = 0; k < 3; ++k) m.triangles.push_back(u32(b, at + 1 + 4 * size_t(k)));
  }
  return m;
}

Mesh read_glb(const std::string& b) {
  Mesh m;
  // The file's header takes 12 bytes (magic, version, whole length) and that of the JSON chunk 8
  // more, so the JSON starts at byte 20. The size is tested first, for the reads after it to stay
  // within the string.
  if (b.size() < 20 || u32(b, 0) != 0x46546C67 || u32(b, 4) != 2 || u32(b, 8) != b.size()) {
    m.error = "no GLB header, or a length other than the file's";
    return m;
  }
  const uint32_t json_length = u32(b, 12);
  const std::string json = b.substr(20, json_length);
  const size_t bin = 20 + json_length;
  // Returned with no error set: a run that makes no triangles, as with /bo, may leave just the
  // JSON chunk.
  if (bin == b.size()) return m;  // no mesh at all
  // A chunk starts with its length, then its type, so the type is at bin + 4 and the data at bin +
  // 8.
  if (u32(b, bin + 4) != 0x004E4942 || bin + 8 + u32(b, bin) != b.size()) {
    m.error = "a BIN chunk of other than the file's rest";
    return m;
  }
  const size_t data = bin + 8;
  // The JSON is searched as text, not parsed: the first "count" is taken for the vertices' and the
  // first "byteStride" for theirs. A writer that put its keys in another order would break this
  // reader, though its file were still valid glTF.
  const uint64_t count = number_after(json, "\"count\":");
  const uint64_t stride = number_after(json, "\"byteStride\":");
  // 34962 is glTF's target for vertex data; the first byteOffset after it is taken to be that of
  // the indices' view.
  const uint64_t index_view = json.find("\"byteOffset\":", json.find("\"target\":34962"));
  const uint64_t index_offset = number_after(json, "\"byteOffset\":", index_view);
  // 5125 is glTF's type for unsigned 32-bit numbers, which marks the indices' accessor here; its
  // count is expected after the type.
  const uint64_t index_count = number_after(json, "\"count\":", json.find("5125"));
  if (number_after(json, "\"byteLength\":") != b.size() - data) m.error = "buffer length";
  for (uint64_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) m.xyz.push_back(f32(b, data + i * stride + 4 * size_t(k)));
  }
  for (uint64_t i = 0; i < index_count; ++i) m.triangles.push_back(u32(b, data + index_offset + 4 * i));
  return m;
}

// STL names its corners by place: equal places are one vertex.
Mesh read_stl(const std::string& b) {
  Mesh m;
  // Binary STL has 80 bytes of header, a count of four, and 50 bytes a triangle: twelve triangles
  // make 84 + 600 = 684. A file starting with "solid" is refused, as that is how the text form of
  // STL begins.
  if (b.size() < 84 || b.starts_with("solid") || b.size() != 84 + 50 * size_t(u32(b, 80))) {
    m.error = "an STL count other than the file's triangles";
    return m;
  }
  std::map<std::tuple<float, float, float>, uint32_t> index;
  for (size_t at = 84; at < b.size(); at += 50) {
    // Counted from 1 because the first 12 bytes of a record are the facet's normal; the corners
    // are at 12, 24 and 36.
    for (int k = 1; k <= 3; ++k) {
      const auto p = std::make_tuple(f32(b, at + 12 * size_t(k)), f32(b, at + 12 * size_t(k) + 4),
                                     f32(b, at + 12 * size_t(k) + 8));
      // The size is read before the insertion, so a new place gets the next number, 0, 1, 2, in
      // step with its coordinates joining xyz. A known place keeps its number. Places match only
      // when exactly equal: corners differing in a last bit would stay apart and leave open edges.
      const auto [it, fresh] = index.emplace(p, static_cast<uint32_t>(index.size()));
      if (fresh) {
        m.xyz.insert(m.xyz.end(), {std::get<0>(p), std::get<1>(p), std::get<2>(p)});
      }
      m.triangles.push_back(it->second);
    }
  }
  return m;
}

Mesh read_obj(const std::string& text) {
  Mesh m;
  size_t at = 0;
  uint64_t normals = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // The space keeps the "vn" lines out. Only three numbers are read, so a colour after the
    // position is passed over.
    if (line.starts_with("v ")) {
      float x, y, z;
      std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z);
      m.xyz.insert(m.xyz.end(), {x, y, z});
    } else if (line.starts_with("vn ")) {
      ++normals;
    } else if (line.starts_with("f ")) {
      unsigned a, an, b, bn, c, cn;
      // Both numbers of a corner must agree, vertex 7 having normal 7, so one index serves for
      // both.
      if (std::sscanf(line.c_str(), "f %u//%u %u//%u %u//%u", &a, &an, &b, &bn, &c, &cn) != 6 ||
          a != an || b != bn || c != cn) {
        m.error = "a face of another form: " + line;
      }
      // OBJ counts its vertices from 1, Mesh from 0.
      m.triangles.insert(m.triangles.end(), {a - 1, b - 1, c - 1});
    }
  }
  if (normals * 3 != m.xyz.size()) m.error = "a vertex without its normal";
  return m;
}

// Every edge of the triangles once each way: each piece is closed and its triangles
// are wound alike. Returns the number of edges that are not.
size_t open_edges(const Mesh& m) {
  // Edges are kept with their direction. Triangles 0 1 2 and 2 1 3 share an edge, run as 1-2 by
  // one and 2-1 by the other, so it is closed; the other four have no way back and count as open.
  // Were the second wound as 1 2 3, 1-2 would be there twice and count as open too.
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = m.triangles[t + size_t(k)], b = m.triangles[t + size_t((k + 1) % 3)];
      ++edges[{a, b}];
    }
  }
  size_t open = 0;
  for (const auto& [edge, n] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (n != 1 || back == edges.end() || back->second != 1) ++open;
  }
  return open;
}

// The solid's volume: positive when the triangles are wound outward.
double volume(const Mesh& m) {
  // Sums the signed volumes of the tetrahedra from the origin to each triangle: corners (1,0,0),
  // (0,1,0), (0,0,1) add 1/6, and the same wound the other way takes 1/6 off. The sum is the
  // solid's volume only if the mesh is closed, and the indices must be in range.
  double v = 0;
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    const float* a = &m.xyz[3 * size_t(m.triangles[t])];
    const float* b = &m.xyz[3 * size_t(m.triangles[t + 1])];
    const float* c = &m.xyz[3 * size_t(m.triangles[t + 2])];
    v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
          a[2] * (b[0] * c[1] - b[1] * c[0])) /
         6.0;
  }
  return v;
}

// A line is x, y, z and radius; the empty line is the break between the two chains.
const char kDots[] =
    "; a tapering arm that bends back, a break, and a chain with a tip of radius 0\n"
    "0 0 0 1\n3 0 0 1\n3 2 0 0.5\n3 2 -2 1.25\n1 3.5 -2.5 1.25\n0.5 3.4 -1 0.2\n"
    "\n"
    "6 0 0 0.8\n7 1 0 0.4\n8 1 1 0\n";

// A tree whose branches leave a sample drawn long before, two roots, a child at
// its parent's place, and a parent after its children.
const char kTree[] =
    "# id type x y z radius parent\n"
    "1 1 0 0 0 1 -1\n2 3 2 0 0 0.6 1\n3 3 4 1 0 0.4 2\n4 3 6 2 0 0.3 3\n"
    "5 3 4 -1 0.5 0.4 2\n6 3 4 -1 0.5 0.4 5\n7 3 5 -3 0 0.3 6\n"
    "8 2 -2 0 0 0.5 1\n"
    "10 3 10 1 0 0.4 9\n9 1 10 0 0 0.8 -1\n";

// How the test reads each mesh format back, and whether the file keeps the mesh's
// vertices as they are: STL has only places, and OBJ rounds them to the precision.
struct MeshReading {
  const char* format;
  Mesh (*read)(const std::string& bytes);
  bool keeps_vertices;
};
// A mesh format needs its row here: the test below stops at one for which the lookup gives null.
const MeshReading kReadings[] = {
    {.format = "ply", .read = read_ply, .keeps_vertices = true},
    {.format = "glb", .read = read_glb, .keeps_vertices = true},
    {.format = "obj", .read = read_obj, .keeps_vertices = false},
    {.format = "stl", .read = read_stl, .keeps_vertices = false},
};

TEST(MeshFormats, EachFileReadsBackClosedAndTheSameInEveryFormat) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), kDots);
  write_file(dir.file("tree.swc"), kTree);
  const std::vector<std::vector<std::string>> option_sets = {{},
                                                             {"/so"},
                                                             {"/co"},
                                                             {"/c"},
                                                             {"/m"},
                                                             {"/c1"},
                                                             {"/b", "/3"},
                                                             {"--sides", "5"},
                                                             {"/bo"},
                                                             {"--swc"},
                                                             {"--swc", "/m"},
                                                             {"--swc", "/co"},
                                                             {"--swc", "/c1"},
                                                             {"--swc", "--sides", "4"}};
  for (const auto& options : option_sets) {
    // The input is chosen by the first option alone, so a set meant for the tree must begin with
    // --swc.
    const bool tree = !options.empty() && options[0] == "--swc";
    std::string name;
    for (const std::string& o : options) name += o + " ";
    // The first format that keeps its vertices is the one the others are held to.
    std::optional<Mesh> first;
    for (const FormatRow* row : testing::rows_of(FormatFamily::kMesh)) {
      const std::string format = testing::format_name(*row);
      const MeshReading* reading = testing::expected_for(kReadings, *row);
      ASSERT_NE(reading, nullptr);
      std::vector<std::string> args = options;
      args.insert(args.end(), {"--" + format, "/qt", "-i",
                               tree ? "tree.swc" : "dots.zrb", "-o", "mesh"});
      const auto r = run_zerb_binary(args, dir.path());
      // Every run writes to the same name, so a failed one must stop the test here, or the file of
      // the format before could be read in its place.
      ASSERT_EQ(r.exit_code, 0) << name << format << r.output;
      const Mesh m = reading->read(read_file(dir.file("mesh")));
      ASSERT_EQ(m.error, "") << name << format;
      // Must come before volume(), which uses the indices as offsets without a check.
      for (uint32_t i : m.triangles) ASSERT_LT(i, m.xyz.size() / 3) << name << format;
      EXPECT_EQ(open_edges(m), 0u) << name << format;
      // This set is expected to give no triangles, so it has no volume to test and never sets
      // `first`, which is why the check after the loop excuses it.
      if (options == std::vector<std::string>{"/bo"}) {
        EXPECT_TRUE(m.triangles.empty()) << format;
        continue;
      }
      EXPECT_GT(volume(m), 0) << name << format;
      if (!first) {
        ASSERT_TRUE(reading->keeps_vertices) << "the first mesh format, " << format;
        first = m;
        continue;
      }
      EXPECT_EQ(m.triangles.size(), first->triangles.size()) << name << format;
      // A thousandth of the volume leaves room for the rounding of OBJ's decimals.
      EXPECT_NEAR(volume(m), volume(*first), volume(*first) * 1e-3) << name << format;
      if (reading->keeps_vertices) {
        // Compares the number of vertices, not their coordinates.
        EXPECT_EQ(m.xyz.size(), first->xyz.size()) << name << format;
      }
    }
    // Without this, a set for which no format was listed would pass with nothing tested.
    EXPECT_TRUE(first || options == std::vector<std::string>{"/bo"}) << "no mesh format";
  }
}

// An OBJ holds its mesh in the decimals it is written at: no triangle there without
// area, however thin the chain against them.
TEST(MeshFormats, AnObjHoldsInItsDecimals) {
  TempDir dir;
  std::string dots;
  for (int i = 0; i < 30; ++i) {
    // The radius falls from 0.4 to 0.4 / 30, about 0.013, so at two decimals the thin end is
    // hardly more than one step of 0.01 wide.
    dots += std::to_string(0.3 * i) + " " + std::to_string(0.2 * std::sin(i)) + " 0 " +
            std::to_string(0.4 / (1 + i)) + "\n";
  }
  write_file(dir.file("thin.zrb"), dots);
  for (const char* precision : {"/2", "/3"}) {
    ASSERT_EQ(run_zerb_binary({"--obj", precision, "/qt", "-i", "thin.zrb", "-o", "m.obj"},
                              dir.path())
                  .exit_code,
              0);
    const Mesh m = read_obj(read_file(dir.file("m.obj")));
    ASSERT_EQ(m.error, "");
    ASSERT_FALSE(m.triangles.empty());
    EXPECT_EQ(open_edges(m), 0u) << precision;
    size_t flat = 0;
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
      const float* a = &m.xyz[3 * size_t(m.triangles[t])];
      const float* b = &m.xyz[3 * size_t(m.triangles[t + 1])];
      const float* c = &m.xyz[3 * size_t(m.triangles[t + 2])];
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
      // The cross product is zero when two corners have been rounded to one place or all three lie
      // on a line. The test is for exactly zero, so a sliver with some area passes.
      if (n[0] == 0 && n[1] == 0 && n[2] == 0) ++flat;
    }
    EXPECT_EQ(flat, 0u) << precision;
  }
}

// Colours travel with the vertices: sRGB bytes in PLY, linear floats in GLB, the
// values as given after the position in OBJ.
TEST(MeshFormats, ColoursOfTheVertices) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1 1 0 0\n4 0 0 1 0 0.5 1\n");
  ASSERT_EQ(run_zerb_binary({"--ply", "--color", "rgb", "/qt", "-i", "dots.zrb", "-o", "m.ply"},
                            dir.path())
                .exit_code,
            0);
  const std::string ply = read_file(dir.file("m.ply"));
  const size_t data = ply.find("end_header\n") + 11;
  std::map<std::tuple<int, int, int>, int> colours;
  // Starts at the first vertex's colour, 24 bytes in, and goes from vertex to vertex, for 500 of
  // them at most.
  for (size_t at = data + 24; at + 3 <= ply.size() && at < data + 27 * 500; at += 27) {
    // Plain char may be signed, and 255 would then be read as -1.
    ++colours[{static_cast<unsigned char>(ply[at]), static_cast<unsigned char>(ply[at + 1]),
               static_cast<unsigned char>(ply[at + 2])}];
  }
  EXPECT_TRUE(colours.count({255, 0, 0})) << colours.size();
  // 0.5 of 255 is 127.5, rounded up to 128.
  EXPECT_TRUE(colours.count({0, 128, 255})) << colours.size();
  ASSERT_EQ(run_zerb_binary({"--obj", "--color", "rgb", "/qt", "-i", "dots.zrb", "-o", "m.obj"},
                            dir.path())
                .exit_code,
            0);
  const std::string obj = read_file(dir.file("m.obj"));
  EXPECT_NE(obj.find(" 1 0 0\nvn "), std::string::npos);
  // The 0.5 given comes back as 128 / 255 = 0.501961, the value of its byte. The match also holds
  // the colour to the end of the vertex line, with a normal's line right after it.
  EXPECT_NE(obj.find(" 0 0.501961 1\nvn "), std::string::npos);
}

}  // namespace
}  // namespace zerb
