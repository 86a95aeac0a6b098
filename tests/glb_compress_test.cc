// Tests of --glb --compress: the file decoded by meshoptimizer's own decoder gives the
// plain GLB's mesh within the quantization's step, in chunks whose indices are 16-bit;
// the glTF Validator finds no fault in it, Blender imports its quantized mesh, it is
// at most a quarter of the plain file, memory stays bounded, and --compress is refused
// beside any other format.
#include <gtest/gtest.h>
#ifdef ZERB_HAVE_MESHOPT
#include <meshoptimizer.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "format_rows_util.h"
#include "mesh_formats/glb_compressed_format.h"
#include "mesh_formats/glb_format.h"
#include "process_util.h"
#include "solid/solid_sink.h"
#include "stdio_util.h"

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

#ifndef ZERB_HAVE_MESHOPT

// Built without meshoptimizer, --compress says what to install.
TEST(GlbCompress, WithoutMeshoptimizerNamesThePackage) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n2 0 0 1\n");
  const auto r = run_zerb_binary({"--glb", "--compress", "-i", "dots.zrb", "-o", "m.glb"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  // The message is sought with a newline on both sides, so it has to stand on a line of its own in
  // the output and not inside a longer one.
  std::string message(1, '\n');
  message += glb_compression_missing_message();
  message += '\n';
  EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("libmeshoptimizer-dev"), std::string::npos) << r.output;
}

#else

// ---- A small JSON reader, and writer for the file Blender is given.

struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  double number = 0;
  bool boolean = false;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // A missing key, or a lookup in a value that is no object, gives a reference to a static null,
  // so chains such as view["extensions"]["X"]["count"] need no checks between. The price is that
  // an absent number reads as 0 and an absent flag as false; use has() where the difference
  // matters.
  const Json& operator[](std::string_view key) const {
    static const Json none;
    for (const auto& [k, v] : members) {
      if (k == key) return v;
    }
    return none;
  }
  // An index past the end gives the same kind of static null as a missing key, so a short array
  // shows up as zeros and not as a crash.
  const Json& operator[](size_t i) const {
    static const Json none;
    return i < items.size() ? items[i] : none;
  }
  // A member written as null would count as absent, since the kind is all that is looked at.
  bool has(std::string_view key) const { return (*this)[key].kind != kNull; }
  // The number is held as a double, so counts and offsets are exact up to 2^53. It must not be
  // negative, as that conversion is undefined.
  uint64_t u() const { return static_cast<uint64_t>(number); }
  // Finds the member or appends a null one, and returns it for writing. The reference points into
  // the members vector, so a later set() that adds a key to the same object invalidates it;
  // setting keys that exist does not.
  Json& set(std::string_view key) {
    for (auto& [k, v] : members) {
      if (k == key) return v;
    }
    members.emplace_back(std::string(key), Json{});
    return members.back().second;
  }
  void erase(std::string_view key) {
    std::erase_if(members, [&](const auto& m) { return m.first == key; });
  }
};

Json json_number(double v) {
  Json j;
  j.kind = Json::kNumber;
  j.number = v;
  return j;
}

Json json_string(std::string v) {
  Json j;
  j.kind = Json::kString;
  j.text = std::move(v);
  return j;
}

// A recursive reader over a view of the text, which has to outlive it. `at` is the next unread
// character, and each function leaves it just past what it took, which is what lets value() and
// string() call each other without passing positions. Faults are thrown as exceptions.
struct JsonReader {
  std::string_view s;
  size_t at = 0;

  void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\t' || s[at] == '\r')) ++at;
  }
  void expect(char c) {
    // Blanks are skipped before the expected character, so callers need not do it themselves ahead
    // of a colon, a quote or a closing bracket.
    blanks();
    if (at >= s.size() || s[at] != c) throw std::runtime_error("JSON: expected " + std::string(1, c));
    ++at;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (at < s.size() && s[at] != '"') {
      if (s[at] == '\\') {
        ++at;
        if (s[at] == 'u') {
          // Here `at` is on the 'u' and the four hex digits are at + 1 to at + 4. Adding 4 moves
          // to the last digit, and the ++at that ends the loop body steps past it. The code is
          // kept as one char, which suits codes of plain ASCII.
          out += static_cast<char>(std::stoi(std::string(s.substr(at + 1, 4)), nullptr, 16));
          at += 4;
        } else {
          out += s[at];
        }
      } else {
        out += s[at];
      }
      ++at;
    }
    expect('"');
    return out;
  }
  // The first character after the blanks decides the kind, and arrays and objects call back into
  // this function for their parts, so nesting is bounded by the stack alone.
  Json value() {
    blanks();
    Json v;
    if (at >= s.size()) throw std::runtime_error("JSON: ends early");
    const char c = s[at];
    if (c == '{') {
      v.kind = Json::kObject;
      ++at;
      blanks();
      if (s[at] == '}') return ++at, v;
      // The loop goes on only at a comma, which its condition also steps over. After a trailing
      // comma the next string() finds no quote and throws, so {"a":1,} is refused.
      do {
        std::string key = string();
        expect(':');
        v.members.emplace_back(std::move(key), value());
        blanks();
      } while (at < s.size() && s[at] == ',' && ++at);
      expect('}');
    } else if (c == '[') {
      v.kind = Json::kArray;
      ++at;
      blanks();
      if (s[at] == ']') return ++at, v;
      do {
        v.items.push_back(value());
        blanks();
      } while (at < s.size() && s[at] == ',' && ++at);
      expect(']');
    } else if (c == '"') {
      v.kind = Json::kString;
      v.text = string();
    } else if (s.substr(at, 4) == "true" || s.substr(at, 5) == "false") {
      v.kind = Json::kBool;
      v.boolean = c == 't';
      at += v.boolean ? 4 : 5;
    } else {
      // Whatever fits no other branch is tried as a number. A literal null ends here too, and
      // std::stod throws on it, which read_glb turns into the mesh's error.
      v.kind = Json::kNumber;
      size_t used = 0;
      // At most 40 characters are copied, so that reading one number does not copy the rest of the
      // file's JSON. `used` then tells how many of them belonged to the number.
      v.number = std::stod(std::string(s.substr(at, 40)), &used);
      at += used;
    }
    return v;
  }
};

Json parse_json(std::string_view text) {
  JsonReader r{text};
  Json v = r.value();
  // Blanks after the value are allowed because a GLB pads its JSON chunk with spaces to a multiple
  // of four bytes; anything else after it is a fault.
  r.blanks();
  if (r.at != text.size()) throw std::runtime_error("JSON: text after the value");
  return v;
}

// The inverse of parse_json for the values used here. Strings are written as they are held,
// without escapes, so they must contain no quote or backslash.
std::string json_text(const Json& v) {
  switch (v.kind) {
    case Json::kNull: return "null";
    case Json::kBool: return v.boolean ? "true" : "false";
    case Json::kNumber: {
      std::ostringstream n;
      // Seventeen significant digits bring a double back unchanged, so translations, scales and
      // bounds survive being read and written again.
      n.precision(17);
      n << v.number;
      return n.str();
    }
    case Json::kString: return "\"" + v.text + "\"";
    case Json::kArray: {
      std::string t = "[";
      // The text holds just the opening bracket before the first item, so a size over 1 means that
      // a comma is due. The object case below uses the same test.
      for (const Json& i : v.items) t += (t.size() > 1 ? "," : "") + json_text(i);
      return t + "]";
    }
    case Json::kObject: {
      std::string t = "{";
      for (const auto& [k, m] : v.members) t += (t.size() > 1 ? ",\"" : "\"") + k + "\":" + json_text(m);
      return t + "}";
    }
  }
  return "";
}

// ---- The files read back.

uint32_t u32(std::string_view b, size_t at) {
  uint32_t v;
  // Copied and not read through a cast pointer, since the place may be unaligned. The bytes are
  // taken in the machine's own order, so a little-endian host is assumed, and the caller must know
  // that four bytes are there.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

using Triple = std::array<double, 3>;

// The mesh of a whole file, its chunks joined. position, normal and step grow by one entry a
// vertex in take_node, and color too where the primitive has colours. An empty error is the
// condition for using the rest: after a fault the vectors may be partly filled or hold indices out
// of range.
struct Mesh {
  std::vector<Triple> position, normal;
  std::vector<std::array<double, 4>> color;  // none without colours
  std::vector<double> step;                  // of each vertex: its chunk's scale
  std::vector<uint32_t> triangles;           // three a triangle, over all chunks
  std::vector<uint32_t> chunk_vertices;
  Json json;
  std::string bin;
  std::vector<std::string> views;  // each buffer view's bytes, decoded
  std::string error;
};

// The GLB's JSON and binary chunk.
bool split_glb(const std::string& b, Mesh& m) {
  // The size is checked first because the fields after it are read without checks. The header is
  // 12 bytes, with the file's length in its third word; the JSON chunk's length and type follow,
  // so its text begins at byte 20.
  if (b.size() < 20 || u32(b, 0) != 0x46546C67 || u32(b, 4) != 2 || u32(b, 8) != b.size() ||
      u32(b, 16) != 0x4E4F534A || u32(b, 12) % 4 != 0) {
    m.error = "no GLB header, or a length other than the file's";
    return false;
  }
  const size_t bin = 20 + u32(b, 12);
  m.json = parse_json(std::string_view(b).substr(20, u32(b, 12)));
  // A file that ends with its JSON is valid and leaves bin empty: this is what a run without a
  // mesh writes.
  if (bin == b.size()) return true;
  // The second chunk also starts with a length and a type, so its data begins 8 bytes on and must
  // reach exactly to the end of the file.
  if (u32(b, bin + 4) != 0x004E4942 || bin + 8 + u32(b, bin) != b.size()) {
    m.error = "a BIN chunk of other than the file's rest";
    return false;
  }
  m.bin = b.substr(bin + 8);
  return true;
}

// Each buffer view decoded by meshoptimizer from its compressed bytes; the fallback
// buffer holds none.
void decode_views(Mesh& m) {
  const Json& buffers = m.json["buffers"];
  // Buffer 0 is the binary chunk and must account for each of its bytes; buffer 1 has a length but
  // no data, and stands for the decoded bytes that the views describe.
  if (buffers.items.size() != 2 || !buffers[1]["extensions"]["EXT_meshopt_compression"]["fallback"].boolean ||
      buffers[1].has("uri") || buffers[0]["byteLength"].u() != m.bin.size()) {
    m.error = "not one binary chunk and one fallback buffer";
    return;
  }
  for (const Json& view : m.json["bufferViews"].items) {
    const Json& e = view["extensions"]["EXT_meshopt_compression"];
    const uint64_t count = e["count"].u(), stride = e["byteStride"].u();
    // The decoders write exactly count elements of stride bytes, so the output is sized before
    // they run.
    std::string out(count * stride, '\0');
    const auto* src = reinterpret_cast<const unsigned char*>(m.bin.data() + e["byteOffset"].u());
    const size_t size = e["byteLength"].u();
    // A view names two places: its own buffer is the fallback, its extension's is the compressed
    // chunk. The length it declares has to be the decoded one, since accessors address the decoded
    // bytes. All this is checked before the decoder reads the source.
    if (view["buffer"].u() != 1 || e["buffer"].u() != 0 || e["byteOffset"].u() + size > m.bin.size() ||
        view["byteLength"].u() != out.size()) {
      m.error = "a buffer view out of its buffers";
      return;
    }
    // Triangle lists have a codec of their own, and any other mode is taken as vertex data. Both
    // decoders return 0 on success.
    const int fault = e["mode"].text == "TRIANGLES"
                          ? meshopt_decodeIndexBuffer(out.data(), count, stride, src, size)
                          : meshopt_decodeVertexBuffer(out.data(), count, stride, src, size);
    if (fault != 0) {
      m.error = "meshoptimizer does not decode a buffer view";
      return;
    }
    // The filter works in place on bytes that are already decoded, so it has to come after the
    // codec. It turns the octahedral form back into plain vectors, which Elements can then read
    // like any other.
    if (e["filter"].text == "OCTAHEDRAL") meshopt_decodeFilterOct(out.data(), count, stride);
    // One entry is added for each buffer view, in order, so an accessor's bufferView number also
    // indexes m.views. An early return above breaks that match, which is why read_glb stops on an
    // error before it looks at any accessor.
    m.views.push_back(std::move(out));
  }
}

// An accessor's elements, as the glTF's rules read them.
struct Elements {
  // Points into the mesh's views, so the Mesh must outlive this object and its views must not
  // change meanwhile.
  const char* data;
  size_t stride, size;
  int type;
  bool normalized;
  size_t components, count;
  std::vector<double> min, max;

  Elements(const Mesh& m, const Json& accessor) {
    const Json& view = m.json["bufferViews"][accessor["bufferView"].u()];
    type = int(accessor["componentType"].number);
    // The byte size of one component: 1 for the signed byte type, 2 for the unsigned short, and 4
    // for both the 32-bit index and the float.
    size = type == 5120 ? 1 : type == 5123 ? 2 : 4;
    // Without a byteStride the elements are taken as one component apart, which suits scalars such
    // as indices. A view of vectors has to state its stride.
    stride = view.has("byteStride") ? view["byteStride"].u() : size;
    data = m.views[accessor["bufferView"].u()].data() + accessor["byteOffset"].u();
    normalized = accessor["normalized"].boolean;
    const std::string& kind = accessor["type"].text;
    components = kind == "VEC4" ? 4 : kind == "VEC3" ? 3 : 1;
    count = accessor["count"].u();
    for (const Json& v : accessor["min"].items) min.push_back(v.number);
    for (const Json& v : accessor["max"].items) max.push_back(v.number);
  }

  // Component `k` of element `i`.
  double operator()(size_t i, size_t k) const {
    // Elements lie a stride apart and the components within one are packed, so any padding at the
    // end of an element is stepped over.
    const char* at = data + i * stride + k * size;
    if (type == 5120) {
      const auto v = static_cast<int8_t>(*at);
      // A signed byte runs from -128 to 127, so dividing by 127 maps 127 to 1 and -127 to -1,
      // while -128 gives about -1.008 and is held at -1.
      return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    if (type == 5123) {
      uint16_t v;
      std::memcpy(&v, at, 2);
      // Normalized values run from 0 to 1, with 65535 giving exactly 1. Quantized positions that
      // are not normalized come back as the whole numbers they are, for the node's scale to bring
      // to size.
      return normalized ? v / 65535.0 : v;
    }
    if (type == 5125) return u32(std::string_view(at, 4), 0);
    float f;
    std::memcpy(&f, at, 4);
    return f;
  }
};

// The node `n`'s primitives' vertices, taken back by its translation and scale.
void take_node(Mesh& m, const Json& node) {
  // A node may be there just to hold children, and then adds nothing.
  if (!node.has("mesh")) return;
  const Json& t = node["translation"];
  // An absent scale means 1, but the null lookup would read as 0 and collapse the mesh, hence the
  // test. An absent translation does mean 0, so it needs none.
  const double scale = node.has("scale") ? node["scale"][0].number : 1.0;
  // One number per vertex is kept as the step, and the normals are taken over unturned; both hold
  // only while the scale is the same on each axis.
  if (node.has("scale") && (node["scale"][1].number != scale || node["scale"][2].number != scale)) {
    m.error = "a scale other than the same on every axis";
  }
  for (const Json& p : m.json["meshes"][node["mesh"].u()]["primitives"].items) {
    const Json& at = p["attributes"];
    const Elements positions(m, m.json["accessors"][at["POSITION"].u()]);
    const Elements normals(m, m.json["accessors"][at["NORMAL"].u()]);
    const bool colored = at.has("COLOR_0");
    // Elements has no empty state, so without colours the normals' accessor is given in their
    // place; `colored` keeps it from being read as colour.
    const Elements colors(m, m.json["accessors"][at[colored ? "COLOR_0" : "NORMAL"].u()]);
    // Indices count from the start of their own primitive. Adding the vertices already taken makes
    // them count over the whole mesh: after a first chunk of 1000 vertices, index 5 of the second
    // becomes 1005.
    const uint64_t base = m.position.size(), n = positions.count;
    for (size_t i = 0; i < n; ++i) {
      Triple q, v, nv;
      for (size_t k = 0; k < 3; ++k) {
        q[k] = positions(i, k);
        // A float's min and max are written as floats: read as such.
        if (float(q[k]) < float(positions.min[k]) || float(q[k]) > float(positions.max[k])) {
          m.error = "a position outside its accessor's min and max";
        }
        // Undoes the quantization: with a translation of 2 and a scale of 0.0001, a stored 30000
        // becomes 2 + 3 = 5.
        v[k] = t[k].number + scale * q[k];
        nv[k] = normals(i, k);
      }
      m.position.push_back(v);
      m.normal.push_back(nv);
      // For a node without a scale this is 1, which says nothing about its precision; unmatched()
      // therefore has to be told which mesh's steps to use.
      m.step.push_back(scale);
      if (colored) {
        // Alpha starts at 1, so colours of three components read as opaque.
        std::array<double, 4> c = {0, 0, 0, 1};
        for (size_t k = 0; k < colors.components; ++k) c[k] = colors(i, k);
        m.color.push_back(c);
      }
    }
    const Elements indices(m, m.json["accessors"][p["indices"].u()]);
    for (size_t i = 0; i < indices.count; ++i) {
      const auto index = static_cast<uint32_t>(indices(i, 0));
      // The fault is noted but the index is still stored, so the triangles must not be followed
      // before the error has been checked.
      if (index >= n) m.error = "an index past its primitive's vertices";
      m.triangles.push_back(static_cast<uint32_t>(base + index));
    }
    m.chunk_vertices.push_back(static_cast<uint32_t>(n));
  }
}

// Reads a file into one mesh by split_glb, the views and then the nodes, and reports faults,
// exceptions included, in the mesh's error so that a test can print them beside the run's name. A
// file without a binary chunk comes back with no geometry and no error, so callers that need a
// mesh also check that it has triangles.
Mesh read_glb(const std::string& bytes, bool compressed) {
  Mesh m;
  try {
    if (!split_glb(bytes, m) || m.bin.empty()) return m;
    if (compressed) {
      decode_views(m);
    } else {
      for (const Json& view : m.json["bufferViews"].items) {
        // The plain file's views are simply cut out of the chunk, which gives m.views the same
        // shape as decoding does and lets take_node serve both.
        m.views.push_back(m.bin.substr(view["byteOffset"].u(), view["byteLength"].u()));
      }
    }
    if (!m.error.empty()) return m;
    const Json& root = m.json["nodes"][m.json["scenes"][0]["nodes"][0].u()];
    take_node(m, root);
    // One level of children is followed, each placed by its own translation and scale; the root's
    // are not carried down to them.
    for (const Json& child : root["children"].items) take_node(m, m.json["nodes"][child.u()]);
  } catch (const std::exception& e) {
    m.error = e.what();
  }
  return m;
}

// Sums a·(b×c)/6, the signed volume of the tetrahedron from the origin to each triangle. For a
// closed mesh the parts outside cancel, and a flipped triangle changes the sum, so this also
// guards the winding. The corners (1,0,0), (0,1,0), (0,0,1) give 1/6.
double volume(const Mesh& m) {
  double v = 0;
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    const Triple &a = m.position[m.triangles[t]], &b = m.position[m.triangles[t + 1]],
                 &c = m.position[m.triangles[t + 2]];
    v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
          a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  return v;
}

double distance(const Triple& a, const Triple& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

Triple unit(const Triple& v) {
  const double l = std::hypot(v[0], v[1], v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

// The vertices of `of` near each place, by a grid of `cell`.
struct Grid {
  double cell;
  std::map<std::array<int64_t, 3>, std::vector<uint32_t>> cells;

  std::array<int64_t, 3> key(const Triple& p, int dx = 0, int dy = 0, int dz = 0) const {
    // Rounded down and not toward zero, as a cast would do: -0.5 and 0.5 cells must fall into
    // cells -1 and 0, or the cell around zero would be twice as wide as the others.
    return {int64_t(std::floor(p[0] / cell)) + dx, int64_t(std::floor(p[1] / cell)) + dy,
            int64_t(std::floor(p[2] / cell)) + dz};
  }
};

// Empty where every vertex of `a` has one of `b` within its step (a's, or b's where
// `by_b`), with the same normal and colour as near as 8 and 16 bits hold them.
std::string unmatched(const Mesh& a, const Mesh& b, bool by_b) {
  // Starts above zero so that the cell size is never a division by zero. With cells twice the
  // largest step, a vertex near enough to match lies in the same cell or in one right beside it.
  double most = 1e-9;
  for (double s : by_b ? b.step : a.step) most = std::max(most, s);
  Grid grid{most * 2, {}};
  for (uint32_t i = 0; i < b.position.size(); ++i) grid.cells[grid.key(b.position[i])].push_back(i);
  for (uint32_t i = 0; i < a.position.size(); ++i) {
    bool found = false;
    double nearest = 1e300, its_normal = 0;
    uint32_t its_j = 0;
    // Counts the 27 cells around the vertex as three digits of base three, each less 1. For
    // example 13 is the vertex's own cell (0, 0, 0) and 14 is the one beside it in x (1, 0, 0).
    for (int d = 0; d < 27 && !found; ++d) {
      const auto it = grid.cells.find(grid.key(a.position[i], d % 3 - 1, d / 3 % 3 - 1, d / 9 - 1));
      if (it == grid.cells.end()) continue;
      for (uint32_t j : it->second) {
        const double step = by_b ? b.step[j] : a.step[i];
        // The largest coordinate, at least 1, sets the allowance for float rounding: at 1500 it is
        // 0.0015, and near the origin one millionth.
        const double scale = std::max({std::abs(a.position[i][0]), std::abs(a.position[i][1]),
                                       std::abs(a.position[i][2]), 1.0});
        // Rounding may move a vertex by half a step on each of three axes at once, which is sqrt(3
        // × 0.25) = 0.866 steps in all; that is the distance allowed below.
        const double apart = distance(a.position[i], b.position[j]);
        // Normals decoded from 8 bits are not quite of length 1, so both are brought to unit
        // length and only their direction is compared.
        const double turn = distance(unit(a.normal[i]), unit(b.normal[j]));
        // Kept before any test can reject the candidate, so that the failure message can tell how
        // far off the best one was. It has no part in the match.
        if (apart < nearest) nearest = apart, its_normal = turn, its_j = j;
        // Half a step on each axis; an 8-bit octahedral normal, decoded into an 8-bit
        // vector, turns by up to about 1/127 in each.
        if (apart > step * 0.866 + scale * 1e-6 || turn > 0.03) continue;
        // Meshes match only if both have colours or neither has. The tolerance of 1e-4 is several
        // times one step of a 16-bit channel, about 1.5e-5; alpha is not compared.
        bool same_color = a.color.empty() == b.color.empty();
        for (size_t k = 0; same_color && k < 3 && !a.color.empty(); ++k) {
          same_color = std::abs(a.color[i][k] - b.color[j][k]) < 1e-4;
        }
        if (same_color) found = true;
      }
    }
    if (!found) {
      return "vertex " + std::to_string(i) + " at " + std::to_string(a.position[i][0]) + " " +
             std::to_string(a.position[i][1]) + " " + std::to_string(a.position[i][2]) +
             " has no match: the nearest " + std::to_string(nearest) + " away, its normal " +
             std::to_string(its_normal) + " step " + std::to_string(by_b ? b.step[its_j] : a.step[i]) +
             (a.color.empty() ? "" : " colour " + std::to_string(a.color[i][0]) + " against " +
                                      std::to_string(b.color[its_j][0]));
    }
  }
  return "";
}

// ---- Fixtures.

// A chain whose radii change, with a step back on itself.
constexpr char kDots[] = "0 0 0 1 1 0 0\n3 0 0 0.5 0 1 0\n3 3 0 0.8 0 0 1\n3 3 4 0.3 1 1 0\n3 3 2 0.6 1 0 1\n";
// Branches from a sample drawn before, and two roots.
constexpr char kTree[] =
    "1 1 0 0 0 1 -1\n2 3 2 0 0 0.6 1\n3 3 4 1 0 0.4 2\n4 4 4 -1 0.5 0.4 2\n5 2 -2 0 0 0.5 1\n"
    "7 3 10 1 0 0.4 6\n6 1 10 0 0 0.8 -1\n";

// `dots` dots along a winding path; a few hundred make a mesh of several chunks.
std::string winding(int dots) {
  std::string text;
  for (int i = 0; i < dots; ++i) {
    // Fixed formulas without randomness, so each run gets the same mesh. The path climbs 0.5 in z
    // for each dot, and the radii stay between 0.3 and 0.9.
    const double t = i * 0.3;
    text += std::to_string(10 * std::cos(t) + 0.05 * i) + " " + std::to_string(10 * std::sin(t * 0.7)) +
            " " + std::to_string(0.5 * i) + " " + std::to_string(0.6 + 0.3 * std::sin(t * 1.3)) + "\n";
  }
  return text;
}

struct Conversion {
  const char* name;
  std::string input;  // the dots' text, or a path below the source tree's examples/
  std::vector<std::string> args;
  bool solid = false;
  // Guards the test itself: a case meant to cover several chunks fails if its mesh ever shrinks
  // into fewer.
  size_t least_chunks = 1;
};

// Shared by the decoding, JavaScript and Blender tests, so a case added here runs through all
// three and should stay small enough for that.
std::vector<Conversion> runs() {
  return {
      {.name = "a chain", .input = kDots, .args = {}},
      {.name = "its colours", .input = kDots, .args = {"--color", "rgb"}},
      {.name = "five sides, spheres only", .input = kDots, .args = {"--sides", "5", "/so"}},
      {.name = "a tree by type", .input = kTree, .args = {"--swc", "--color", "type"}},
      {.name = "a loop over chunks", .input = winding(3000), .args = {"/c", "--color", "chain"},
       .least_chunks = 3},
      {.name = "the neuron", .input = "neuron.swc", .args = {"--swc"}},
      {.name = "a solid", .input = kDots, .args = {"--solid", "--voxel", "0.04"}, .solid = true,
       .least_chunks = 3},
  };
}

std::string input_file(const TempDir& dir, const Conversion& run) {
  // Dots always contain a newline and a file name does not, which is how the two uses of `input`
  // are told apart.
  if (run.input.find('\n') == std::string::npos) return ZERB_SOURCE_DIR "/examples/" + run.input;
  // The file's extension follows from the first option alone, so "--swc" has to come first in a
  // run's args.
  const std::string path = dir.file(run.args.size() > 0 && run.args[0] == "--swc" ? "in.swc" : "in.zrb");
  write_file(path, run.input);
  return path;
}

// The file of `run` with `extra` options.
std::string convert(const TempDir& dir, const Conversion& run, const std::vector<std::string>& extra,
                    const std::string& name) {
  std::vector<std::string> args = run.args;
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"/qt", "-i", input_file(dir, run), "-o", dir.file(name)});
  const auto r = run_zerb_binary(args, dir.path());
  // An EXPECT, since gtest's ASSERT returns without a value and cannot be used in a function that
  // returns one. The caller goes on after a failed run, with the failure recorded.
  EXPECT_EQ(r.exit_code, 0) << run.name << r.output;
  return read_file(dir.file(name));
}

// Uses `continue`, so it belongs directly in the body of a loop over runs. It is a bare if,
// because inside the usual do-while wrapper the `continue` would end the wrapper and not skip the
// run.
#define SKIP_WITHOUT_OPENVDB_FOR(run)                              \
  if ((run).solid && !solid_built_in()) {                         \
    std::cout << "skipped without OpenVDB: " << (run).name << "\n"; \
    continue;                                                     \
  }

TEST(GlbCompress, DecodesToThePlainMeshWithinTheQuantizationStep) {
  for (const Conversion& run : runs()) {
    SKIP_WITHOUT_OPENVDB_FOR(run);
    TempDir dir;
    const Mesh plain = read_glb(convert(dir, run, {"--glb"}, "plain.glb"), false);
    const Mesh packed = read_glb(convert(dir, run, {"--glb", "--compress"}, "packed.glb"), true);
    ASSERT_EQ(plain.error, "") << run.name;
    ASSERT_EQ(packed.error, "") << run.name;
    ASSERT_FALSE(packed.triangles.empty()) << run.name;
    // Triangles are compared by count, but vertices are not: indices are local to a chunk, so a
    // vertex used by two chunks is stored in both. The two calls of unmatched() below cover the
    // vertices.
    EXPECT_EQ(packed.triangles.size(), plain.triangles.size()) << run.name;
    EXPECT_GE(packed.chunk_vertices.size(), run.least_chunks) << run.name;
    for (uint32_t n : packed.chunk_vertices) EXPECT_LE(n, 65535u) << run.name;
    EXPECT_EQ(packed.color.size(), run.args.end() != std::find(run.args.begin(), run.args.end(), "--color")
                                       ? packed.position.size()
                                       : 0u)
        << run.name;
    // The tolerance is a thousandth of the plain volume, by its absolute value so that the bound
    // is never negative.
    EXPECT_NEAR(volume(packed), volume(plain), std::abs(volume(plain)) * 1e-3) << run.name;
    // Both directions are needed: the first finds vertices that were made up or moved, the second
    // ones that were lost. Each uses the packed mesh's steps, which is `a` in the first call and
    // `b` in the second.
    EXPECT_EQ(unmatched(packed, plain, false), "") << run.name;
    EXPECT_EQ(unmatched(plain, packed, true), "") << run.name;
    // Each chunk's 16 bits span it: its step is its extent / 65535.
    for (const Json& a : packed.json["accessors"].items) {
      if (a.has("max")) {
        EXPECT_EQ(std::max({a["max"][0].number, a["max"][1].number, a["max"][2].number}), 65535) << run.name;
      }
    }
    const Json& required = packed.json["extensionsRequired"];
    // An ASSERT, so that the two names below are there to be read; their order is checked as well.
    ASSERT_EQ(required.items.size(), 2u) << run.name;
    EXPECT_EQ(required[0].text + " " + required[1].text, "EXT_meshopt_compression KHR_mesh_quantization");
  }
}

// A run without a mesh (/bo) writes a file without a binary chunk or extensions.
TEST(GlbCompress, NoMeshNoExtensions) {
  TempDir dir;
  const Conversion run{.name = "bounds only", .input = kDots, .args = {"/bo", "/b"}};
  const std::string bytes = convert(dir, run, {"--glb", "--compress"}, "m.glb");
  // Split directly and not through read_glb, as there are no compressed views to decode and the
  // JSON is what is looked at.
  Mesh m;
  ASSERT_TRUE(split_glb(bytes, m)) << m.error;
  EXPECT_TRUE(m.bin.empty());
  EXPECT_FALSE(m.json.has("extensionsRequired"));
  EXPECT_TRUE(m.json["nodes"][0]["extras"].has("zerbExtents"));
}

// The whole file is written at the end, in order: to a pipe as to a file.
TEST(GlbCompress, ThePipeGetsTheFile) {
  TempDir dir;
  const Conversion run{.name = "a chain", .input = kDots, .args = {}};
  const std::string file = convert(dir, run, {"--glb", "--compress"}, "m.glb");
  const auto r = run_zerb_binary({"/qt", "--glb", "--compress", "-i", input_file(dir, run), "-o", "-"},
                                 dir.path());
  EXPECT_EQ(r.exit_code, 0);
  // Compared as a bool, so that a mismatch prints the two sizes and not both binary files. Any
  // message mixed into the captured output would break the match.
  EXPECT_TRUE(r.output == file) << r.output.size() << " bytes against " << file.size();
}

// A mesh past the bound is refused once its packed chunks pass it, before its end.
TEST(GlbCompress, AMeshPastTheBoundIsRefusedOnceItsChunksPassIt) {
  // The same mesh is written under both bounds, so the refusal at 4000 bytes can be put down to
  // the bound and not to the mesh.
  for (const uint64_t most : {uint64_t{4000}, kMostGlbBytes}) {
    std::string file;
    RunSettings s;
    OutStream out(&file);
    // Declared after the settings and the stream that it is given, so it is destroyed before them,
    // also when a throw cuts the mesh short.
    const std::unique_ptr<MeshFormat> w = make_compressed_glb_format(s, out, most);
    // Counts the vertices handed over, which shows afterwards how far the walk got before the
    // throw.
    uint64_t taken = 0;
    std::string what;
    try {
      w->begin();
      // Rows of a grid, each row's quads naming the row before: some ten chunks, so
      // that a fault relayed from a chunk packed on another thread comes before the end.
      for (uint64_t row = 0; row < 600; ++row) {
        for (uint64_t i = 0; i < 1000; ++i, ++taken) {
          w->vertex({double(i), double(row), std::sin(i * 0.1)}, {0, 0, 1}, 0);
          // The first row and the first column have no earlier neighbour to form a quad with. The
          // `continue` still runs the loop's ++taken, so these vertices are counted.
          if (row == 0 || i == 0) continue;
          // Vertices are numbered in the order given, 1000 a row. At row 1, i 1 this is 1001, and
          // the triangles are 0, 1, 1001 and 0, 1001, 1000, so the writer has to reach back a full
          // row and one vertex.
          const uint64_t v = row * 1000 + i;
          w->triangle(v - 1001, v - 1000, v);
          w->triangle(v - 1001, v, v - 1);
        }
      }
      w->end(SceneExtents{});
    } catch (const MeshTooLarge& e) {
      what = e.what();
    }
    if (most == kMostGlbBytes) {
      EXPECT_EQ(what, "");
      const Mesh m = read_glb(file, true);
      EXPECT_EQ(m.error, "");
      // 599 × 999 quads of two triangles with three indices each, 3,590,406 in all: none may be
      // lost where one chunk ends and the next begins.
      EXPECT_EQ(m.triangles.size(), 599u * 999 * 2 * 3);
      // 600,000 vertices in chunks of at most 65,535 need ten chunks or more.
      EXPECT_GE(m.chunk_vertices.size(), 10u);
    } else {
      EXPECT_EQ(what, kGlbTooLarge);
      // Fewer than the 600,000 vertices of the full grid, so the throw came from a call within the
      // loop and not from end().
      EXPECT_LT(taken, 600000u);
      // The refusal must come before anything is written, leaving no partial file behind.
      EXPECT_TRUE(file.empty());
    }
  }
}

// The sizes: at most a quarter of the plain GLB at the same sides.
TEST(GlbCompress, AtMostAQuarterOfThePlainFile) {
  const struct {
    const char* input;
    std::vector<std::string> args;
  } cases[] = {
      {"neuron.swc", {"--swc"}},
      {"neuron.swc", {"--swc", "--sides", "8"}},
      {"neuron.swc", {"--swc", "--sides", "64", "--color", "type"}},
      {"helix.zrb", {}},
      {"helix.zrb", {"--sides", "12"}},
      {"colors.zrb", {"/m", "--color", "rgb"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Conversion run{.name = c.input, .input = c.input, .args = c.args};
    const size_t plain = convert(dir, run, {"--glb"}, "plain.glb").size();
    const size_t packed = convert(dir, run, {"--glb", "--compress"}, "packed.glb").size();
    // Multiplied and not divided, so that no remainder is lost to integer division.
    EXPECT_LE(packed * 4, plain) << c.input << " " << (c.args.size() > 1 ? c.args[1] : "") << ": "
                                 << packed << " against " << plain;
  }
}

// --compress is the GLB's: any other format, and --vdb, refuse it; an output name
// ending in .glb chooses the GLB as --glb does.
TEST(GlbCompress, RefusedBesideEveryOtherFormat) {
  TempDir dir;
  write_file(dir.file("dots.zrb"), kDots);
  for (const FormatRow& row : format_rows()) {
    std::vector<std::string> args = testing::format_args(row);
    args.insert(args.end(), {"--compress", "-i", "dots.zrb", "-o", "out"});
    const auto r = run_zerb_binary(args, dir.path());
    const bool glb = row.long_option == "glb";
    EXPECT_EQ(r.exit_code, glb ? 0 : 1) << testing::format_name(row);
    // Compares two bools: the message must appear for each refused format and must not appear for
    // the GLB.
    EXPECT_EQ(r.output.find("ZERB ERR: --compress works only with --glb\n") != std::string::npos, !glb)
        << testing::format_name(row) << r.output;
  }
  const auto vdb = run_zerb_binary({"--vdb", "--compress", "-i", "dots.zrb", "-o", "out.vdb"}, dir.path());
  EXPECT_EQ(vdb.exit_code, 1);
  EXPECT_NE(vdb.output.find("ZERB ERR: --compress works only with --glb\n"), std::string::npos) << vdb.output;
  const auto named = run_zerb_binary({"/qt", "--compress", "-i", "dots.zrb", "-o", "out.glb"}, dir.path());
  EXPECT_EQ(named.exit_code, 0) << named.output;
  EXPECT_EQ(read_glb(read_file(dir.file("out.glb")), true).error, "");
}

std::vector<Conversion> validated_runs() {
  std::vector<Conversion> v;
  for (const auto& e : std::filesystem::directory_iterator(ZERB_SOURCE_DIR "/examples")) {
    const std::string name = e.path().filename().string();
    const std::string stem = e.path().stem().string();
    // The options that an example needs to be read as intended, chosen by its file's stem; the
    // others need none.
    std::vector<std::string> meant = stem == "ring"                       ? std::vector<std::string>{"/c"}
                                     : stem == "chains" || stem == "colors" ? std::vector<std::string>{"/m"}
                                     : stem == "neuron"                     ? std::vector<std::string>{"--swc"}
                                                                            : std::vector<std::string>{};
    if (e.path().extension() != ".zrb" && e.path().extension() != ".swc") continue;
    v.push_back({.name = "an example", .input = name, .args = meant});
    // Added after the plain run has taken its copy, so the second run has the example's own
    // options followed by the colours and the bounds. The neuron is coloured by type, the rest by
    // chain.
    meant.insert(meant.end(), {"--color", stem == "neuron" ? "type" : "chain", "/b"});
    v.push_back({.name = "an example coloured", .input = name, .args = meant});
  }
  v.push_back({.name = "bounds only", .input = kDots, .args = {"/bo", "/b"}});
  v.push_back({.name = "a solid", .input = kDots, .args = {"--solid", "--voxel", "0.1", "--color", "rgb"},
               .solid = true});
  return v;
}

// No error and no warning; what it notes (it does not know EXT_meshopt_compression,
// and so sees the binary chunk unused) is left so.
TEST(GlbCompress, TheGltfValidatorFindsNoFault) {
  TempDir dir;
  const std::string modules = node_modules();
  const std::string node = find_program(dir, "node");
  if (node.empty() || !std::filesystem::exists(modules + "/gltf-validator")) {
    GTEST_SKIP() << "the glTF Validator is not installed (npm install --prefix "
                    "~/.cache/zerb gltf-validator; .ci/run does)";
  }
  std::vector<std::string> files;
  int n = 0;
  for (const Conversion& run : validated_runs()) {
    SKIP_WITHOUT_OPENVDB_FOR(run);
    // Numbered names keep all the files side by side, as the validator is started once for the
    // whole list. The counter moves only for runs that were not skipped.
    const std::string name = "m" + std::to_string(n++) + ".glb";
    convert(dir, run, {"--glb", "--compress"}, name);
    files.push_back(dir.file(name));
  }
  const auto reports = run_validator(dir, node, modules, files);
  // Without this, a validator that printed nothing would leave the loop below with no reports to
  // fail on.
  ASSERT_EQ(reports.size(), files.size()) << "the validator did not run";
  for (const auto& report : reports) {
    EXPECT_EQ(report.errors, 0) << report.line;
    EXPECT_EQ(report.warnings, 0) << report.line;
  }
}

// meshoptimizer's JavaScript decoders, the package's and the plain one that a web page
// embeds (third_party), decode every view to the bytes its C library does; the
// octahedral filter's may round the other way.
TEST(GlbCompress, TheJavaScriptDecoderDecodesTheSame) {
  TempDir dir;
  const std::string modules = node_modules();
  const std::string node = find_program(dir, "node");
  if (node.empty()) GTEST_SKIP() << "node is not installed (.ci/run installs it)";
  struct Decoder {
    std::string name, path;
  };
  std::vector<Decoder> decoders = {
      {"the page's", ZERB_SOURCE_DIR "/third_party/meshoptimizer/meshopt_decoder_reference.js"}};
  // The npm package is optional: without it the test still checks the decoder kept in the source
  // tree and notes on stderr what was left out.
  if (std::filesystem::exists(modules + "/meshoptimizer")) {
    decoders.push_back({"the package's", modules + "/meshoptimizer/index.js"});
  } else {
    std::cerr << "meshoptimizer's package is not installed (npm install --prefix ~/.cache/zerb "
                 "meshoptimizer; .ci/run does): its decoder is not checked\n";
  }
  // Run as: node decode.js DECODER.js FILE.glb...; writes FILE.glb.V for each view V.
  write_file(dir.file("decode.js"),
             "const fs = require('fs');\n"
             "const { pathToFileURL } = require('url');\n"
             "import(pathToFileURL(process.argv[2]).href).then(async ({ MeshoptDecoder: d }) => {\n"
             "  await d.ready;\n"
             "  for (const f of process.argv.slice(3)) {\n"
             "    const b = fs.readFileSync(f);\n"
             "    const n = b.readUInt32LE(12);\n"
             "    const j = JSON.parse(b.toString('utf8', 20, 20 + n));\n"
             "    const bin = b.subarray(28 + n);\n"
             "    j.bufferViews.forEach((v, i) => {\n"
             "      const e = v.extensions.EXT_meshopt_compression;\n"
             "      const out = new Uint8Array(e.count * e.byteStride);\n"
             "      const src = bin.subarray(e.byteOffset, e.byteOffset + e.byteLength);\n"
             "      d.decodeGltfBuffer(out, e.count, e.byteStride, src, e.mode, e.filter);\n"
             "      fs.writeFileSync(f + '.' + i, out);\n"
             "    });\n"
             "  }\n"
             "}).catch((e) => { console.error(e); process.exit(1); });\n");
  // files, meshes and names are filled together, one entry for each run not skipped, and share an
  // index in the comparison below.
  std::vector<std::string> files;
  std::vector<Mesh> meshes;
  std::vector<std::string> names;
  for (const Conversion& run : runs()) {
    SKIP_WITHOUT_OPENVDB_FOR(run);
    const std::string name = "m" + std::to_string(files.size()) + ".glb";
    meshes.push_back(read_glb(convert(dir, run, {"--glb", "--compress"}, name), true));
    ASSERT_EQ(meshes.back().error, "") << run.name;
    names.push_back(run.name);
    files.push_back(dir.file(name));
  }
  // Each decoder writes its views under the same names as the one before, so its results are
  // compared before the next is started.
  for (const Decoder& decoder : decoders) {
    std::vector<std::string> args = {dir.file("decode.js"), decoder.path};
    args.insert(args.end(), files.begin(), files.end());
    const auto r = run_process(node, args, dir.path());
    ASSERT_EQ(r.exit_code, 0) << decoder.name << r.output;
    for (size_t f = 0; f < meshes.size(); ++f) {
      const Json& views = meshes[f].json["bufferViews"];
      for (size_t v = 0; v < views.items.size(); ++v) {
        const std::string js = read_file(files[f] + "." + std::to_string(v));
        const std::string& c = meshes[f].views[v];
        // Asserted before the bytes are compared, as the loop below indexes both by the length of
        // the C library's.
        ASSERT_EQ(js.size(), c.size()) << decoder.name << " " << names[f] << " view " << v;
        const bool filtered = views[v]["extensions"]["EXT_meshopt_compression"].has("filter");
        size_t apart = 0;
        for (size_t i = 0; i < c.size(); ++i) {
          // Read as signed bytes, which is what the filter produces: -1 and 0 then differ by 1,
          // where as unsigned bytes they would be 255 apart.
          const int d = static_cast<int8_t>(js[i]) - static_cast<int8_t>(c[i]);
          if (filtered ? std::abs(d) > 1 : d != 0) ++apart;
        }
        EXPECT_EQ(apart, 0u) << decoder.name << " " << names[f] << " view " << v;
      }
    }
  }
}

// The compressed file with its views decoded and written plain: a GLB that needs
// KHR_mesh_quantization alone, which Blender's importer reads (it has no meshopt
// decoder).
std::string decoded_glb(const Mesh& m) {
  // Works on a copy of the JSON and changes the views, buffers and extension lists; accessors,
  // meshes and nodes stay as they are, since they already describe the decoded bytes. The mesh
  // must have come through decode_views without an error.
  Json json = m.json;
  std::string bin;
  Json& views = json.set("bufferViews");
  for (size_t i = 0; i < views.items.size(); ++i) {
    Json& view = views.items[i];
    view.erase("extensions");
    view.set("buffer") = json_number(0);
    // Taken before the view's bytes are appended, so it is where they will start. The view's
    // byteLength needs no change, as decode_views has checked that it is the decoded size.
    view.set("byteOffset") = json_number(double(bin.size()));
    bin += m.views[i];
    // Rounds up to a multiple of four, so 13 bytes become 16 and the next view starts aligned for
    // its components.
    bin.resize((bin.size() + 3) & ~size_t{3}, '\0');
  }
  Json& buffers = json.set("buffers");
  // Drops the fallback buffer, which nothing refers to once each view points at buffer 0.
  buffers.items.resize(1);
  buffers.items[0] = Json{};
  buffers.items[0].kind = Json::kObject;
  buffers.items[0].set("byteLength") = json_number(double(bin.size()));
  for (const char* key : {"extensionsUsed", "extensionsRequired"}) {
    Json& list = json.set(key);
    list.items = {json_string("KHR_mesh_quantization")};
  }
  std::string text = json_text(json);
  // A GLB chunk's length must be a multiple of four; JSON is padded with spaces, which parsers
  // pass over, and the padding has to be in place before the lengths are written.
  text.resize((text.size() + 3) & ~size_t{3}, ' ');
  std::string file(28, '\0');
  // The 28 bytes are the 12 of the file's header and 8 for each of two chunk headers: with 100
  // bytes of text and 40 of data the file is 168 long. Just the first five words are copied; the
  // second chunk's header follows the text.
  const uint32_t head[7] = {0x46546C67, 2, uint32_t(28 + text.size() + bin.size()), uint32_t(text.size()),
                            0x4E4F534A, 0, 0};
  std::memcpy(file.data(), head, 20);
  file.resize(20);
  file += text;
  const uint32_t chunk[2] = {uint32_t(bin.size()), 0x004E4942};
  file.append(reinterpret_cast<const char*>(chunk), 8);
  return file + bin;
}

// Gives a PATH=... word for /usr/bin/env to set before it starts the program, with the directory
// of the real Blender executable, symbolic links resolved, ahead of the rest.
std::string blender_path(const std::string& blender) {
  const char* path = std::getenv("PATH");
  return "PATH=" + std::filesystem::canonical(blender).parent_path().string() + ":" +
         (path != nullptr ? path : "");
}

// Blender imports each chunk as a mesh of the decoded file's vertices and triangles,
// its box the plain mesh's.
TEST(GlbCompress, BlenderImportsTheQuantizedMesh) {
  TempDir dir;
  const std::string blender = find_program(dir, "blender");
  if (blender.empty()) GTEST_SKIP() << "blender is not installed (apt-get install blender)";
  std::vector<Conversion> chosen = runs();
  // Removed up front and not skipped in the loop, so that chosen, meshes and the script's RESULT
  // lines keep the same index.
  std::erase_if(chosen, [](const Conversion& r) { return r.solid && !solid_built_in(); });
  std::vector<Mesh> meshes;
  std::vector<std::string> args = {blender_path(blender), blender, "-b", "--factory-startup", "--python",
                                   dir.file("count.py"), "--"};
  // The script prints one RESULT line a file: the counts of objects, vertices and polygons, then
  // the box. Blender's z points up and its importer turns glTF's axes to suit, so (x, z, -y) turns
  // them back before the box is taken. A missing numpy is reported with exit code 0, which the
  // test makes a skip.
  write_file(dir.file("count.py"),
             "import sys, bpy\n"
             "try:\n"
             "    import numpy\n"
             "except ImportError:\n"
             "    print('MISSING numpy'); sys.exit(0)\n"
             "if not hasattr(numpy, 'bool'):\n"
             "    numpy.bool = bool\n"
             "for path in sys.argv[sys.argv.index('--') + 1:]:\n"
             "    bpy.ops.wm.read_factory_settings(use_empty=True)\n"
             "    bpy.ops.import_scene.gltf(filepath=path)\n"
             "    ms = [o for o in bpy.data.objects if o.type == 'MESH']\n"
             "    lo, hi = [1e300] * 3, [-1e300] * 3\n"
             "    for o in ms:\n"
             "        for v in o.data.vertices:\n"
             "            w = o.matrix_world @ v.co\n"
             "            p = (w.x, w.z, -w.y)\n"
             "            lo = [min(a, b) for a, b in zip(lo, p)]\n"
             "            hi = [max(a, b) for a, b in zip(hi, p)]\n"
             "    print('RESULT', len(ms), sum(len(o.data.vertices) for o in ms),\n"
             "          sum(len(o.data.polygons) for o in ms), *lo, *hi, flush=True)\n");
  for (size_t i = 0; i < chosen.size(); ++i) {
    const Mesh m = read_glb(convert(dir, chosen[i], {"--glb", "--compress"}, "m.glb"), true);
    ASSERT_EQ(m.error, "") << chosen[i].name;
    // Blender reads all the files in one run at the end, so each needs its own name, while m.glb
    // is overwritten on each pass.
    const std::string name = dir.file("d" + std::to_string(i) + ".glb");
    write_file(name, decoded_glb(m));
    args.push_back(name);
    meshes.push_back(m);
  }
  const auto r = run_process("/usr/bin/env", args, dir.path());
  if (r.output.find("MISSING numpy") != std::string::npos) {
    GTEST_SKIP() << "Blender's Python has no numpy, which its glTF importer needs";
  }
  std::istringstream lines(r.output);
  size_t i = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag;
    size_t objects = 0, vertices = 0, polygons = 0;
    double box[6];
    words >> tag;
    // Blender prints lines of its own among the results, and these are passed over.
    if (tag != "RESULT") continue;
    ASSERT_LT(i, meshes.size()) << r.output;
    words >> objects >> vertices >> polygons >> box[0] >> box[1] >> box[2] >> box[3] >> box[4] >> box[5];
    const Mesh& m = meshes[i];
    EXPECT_EQ(objects, m.chunk_vertices.size()) << chosen[i].name;
    EXPECT_EQ(vertices, m.position.size()) << chosen[i].name;
    // One polygon a triangle, so the importer must neither have dropped any as degenerate nor
    // joined them.
    EXPECT_EQ(polygons, m.triangles.size() / 3) << chosen[i].name;
    for (int k = 0; k < 3; ++k) {
      double lo = 1e300, hi = -1e300;
      for (const Triple& p : m.position) {
        lo = std::min(lo, p[size_t(k)]);
        hi = std::max(hi, p[size_t(k)]);
      }
      // The tolerance is a ten-thousandth of the mesh's extent on that axis, which leaves room for
      // Blender's single-precision coordinates.
      EXPECT_NEAR(box[k], lo, (hi - lo) * 1e-4) << chosen[i].name << " axis " << k;
      EXPECT_NEAR(box[k + 3], hi, (hi - lo) * 1e-4) << chosen[i].name << " axis " << k;
    }
    ++i;
  }
  // Blender may stop partway and leave lines out; the comparisons above would then simply not run,
  // so the number of results is checked here.
  EXPECT_EQ(i, meshes.size()) << r.output;
}

// A few chunks, the vertices a triangle may still name and the JSON's few numbers a
// chunk are all it holds: on one core, a walk four times as long peaks at about the
// same; on every core, with chunks packed side by side, below a bound.
TEST(GlbCompress, MemoryStaysBounded) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitizer keeps freed memory for a while: the peak grows with the run";
#endif
  TempDir dir;
  write_file(dir.file("short.zrb"), winding(8000));
  // Four times the dots of the short walk, on the same path continued, so the files differ in
  // length and not in kind.
  write_file(dir.file("long.zrb"), winding(32000));
  const auto peak = [&](const char* input, bool one_core) {
    testing::StdioRun how;
    how.dir = dir.path();
    how.args = {"/qt", "--glb", "--compress", "-i", input, "-o", "m.glb"};
    if (one_core) {
      how.program = "/usr/bin/taskset";
      // taskset becomes the program, so the zerb binary moves into its arguments, after the core
      // list and ahead of its own options.
      how.args.insert(how.args.begin(), {"-c", "0", ZERB_BINARY});
    }
    const auto r = testing::run_zerb_stdio(how);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.peak_kb;
  };
  // Where taskset is absent, the comparison on one core is left out and the bound on all cores is
  // still checked.
  if (testing::file_exists("/usr/bin/taskset")) {
    const long short_peak = peak("short.zrb", true), long_peak = peak("long.zrb", true);
    // Peaks are in kB, so the long walk may use 4 MB more than the short one; memory that grew
    // with the input would pass that margin.
    EXPECT_LT(long_peak, short_peak + 4 * 1024) << short_peak << " kB, then " << long_peak << " kB";
  }
  // 96 MB in kB, a fixed bound, because the number of chunks packed at once varies with the
  // machine's cores.
  EXPECT_LT(peak("long.zrb", false), 96 * 1024);
}

#endif  // ZERB_HAVE_MESHOPT

}  // namespace
}  // namespace zerb
