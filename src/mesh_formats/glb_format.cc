// glTF 2.0 binary (.glb): one mesh of positions, normals (and linear colours
// under --color) interleaved in one buffer view and 32-bit indices in another. The
// vertices stream into the binary chunk, the indices wait in a spool until the
// last vertex, and the header and the JSON, whose room is kept from the start,
// are written over their placeholders at the end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "mesh_formats/glb_format.h"
#include "common/version.h"
#include "mesh_formats/gltf_json.h"
#include "writers/triangle_spool.h"

namespace zerb {

namespace {

constexpr uint32_t kMagic = 0x46546C67;     // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
// The JSON's room: far more than its text with the longest numbers and name.
constexpr size_t kJsonRoom = 4096;
constexpr size_t kJsonAt = 12 + 8;        // after the file's header and the chunk's
constexpr size_t kBinAt = kJsonAt + kJsonRoom;

class GlbWriter final : public MeshFormat, public PartWriter {
 public:
  GlbWriter(const RunSettings& s, OutStream& out, uint64_t most_bytes)
      : s_(s),
        out_(out),
        colored_(s.color != ColorMode::kNone),
        stride_(colored_ ? 36 : 24),
        most_bytes_(most_bytes),
        triangles_(!s.in_turn) {}

  void begin() override {
    char head[kJsonAt];
    char* at = head;
    put_u32(at, kMagic);
    put_u32(at, 2);
    put_u32(at, 0);  // the length, at the end
    put_u32(at, kJsonRoom);
    put_u32(at, kJsonChunk);
    out_.write(std::string_view(head, sizeof head));
    out_.write(std::string(kJsonRoom, ' '));
  }

  void vertex(const Vector3& p, const Vector3& n, uint32_t paint) override {
    if (vertices_ == 0) begin_binary();
    put_vertex(out_.reserve(stride_), p, n, paint);
    out_.commit(stride_);
    const float position[3] = {static_cast<float>(p.x), static_cast<float>(p.y),
                               static_cast<float>(p.z)};
    for (int i = 0; i < 3; ++i) {
      low_[i] = std::min(low_[i], position[i]);
      high_[i] = std::max(high_[i], position[i]);
    }
    ++vertices_;
    check_size();
  }

  PartWriter* parts() override { return this; }
  size_t vertex_size() const override { return stride_; }
  void put_vertex(char* at, const Vector3& p, const Vector3& n, uint32_t paint) const override {
    for (const double v : {p.x, p.y, p.z}) {
      const float f = position_float(v);
      std::memcpy(at, &f, 4);
      at += 4;
    }
    put_float(at, n.x);
    put_float(at, n.y);
    put_float(at, n.z);
    if (colored_) {
      // glTF's colours are in linear light.
      const LinearRgb c = to_linear(color_of_paint(paint));
      put_float(at, c.r);
      put_float(at, c.g);
      put_float(at, c.b);
    }
  }
  void take(MeshPart& part, uint64_t base) override {
    if (vertices_ == 0 && part.vertices > 0) begin_binary();
    take_part(part, base, out_, triangles_);
    // A part without vertices has bounds that change nothing.
    for (int i = 0; i < 3; ++i) {
      low_[i] = std::min(low_[i], part.low[i]);
      high_[i] = std::max(high_[i], part.high[i]);
    }
    vertices_ += part.vertices;
    check_size();
  }

  void triangle(uint64_t a, uint64_t b, uint64_t c) override {
    triangles_.add(index32(a), index32(b), index32(c));
  }

  void end(const SceneExtents& scene) override {
    const uint64_t vertex_bytes = vertices_ * stride_;
    const uint64_t index_bytes = triangles_.count() * 12;
    if (vertices_ > 0) {
      triangles_.append_to(out_, 12, [](char* at, uint32_t a, uint32_t b, uint32_t c) {
        put_triangle(at, a, b, c);
        return at;
      });
    }
    const uint64_t bin = vertex_bytes + index_bytes;
    const uint64_t total = size();
    if (total > most_bytes_) throw MeshTooLarge(kGlbTooLarge);
    std::string json = this->json(scene, vertex_bytes, index_bytes);
    if (json.size() > kJsonRoom) throw std::length_error("the GLB's JSON outgrew its room");
    json.resize(kJsonRoom, ' ');
    char head[kJsonAt];
    char* at = head;
    put_u32(at, kMagic);
    put_u32(at, 2);
    put_u32(at, static_cast<uint32_t>(total));
    put_u32(at, kJsonRoom);
    put_u32(at, kJsonChunk);
    out_.overwrite(0, std::string_view(head, sizeof head));
    out_.overwrite(kJsonAt, json);
    if (vertices_ > 0) {
      char length[4];
      at = length;
      put_u32(at, static_cast<uint32_t>(bin));
      out_.overwrite(kBinAt, std::string_view(length, 4));
    }
  }

 private:
  // The file's size with what it holds so far: it only grows.
  uint64_t size() const {
    return kBinAt + (vertices_ > 0 ? 8 + vertices_ * stride_ + triangles_.count() * 12 : 0);
  }
  // Triangles come along with the vertices: a mesh too large is refused about as
  // soon as its bytes so far are too many, not after all of it.
  void check_size() const {
    if (size() > most_bytes_) [[unlikely]] throw MeshTooLarge(kGlbTooLarge);
  }

  // The binary chunk's head, its length written at the end.
  void begin_binary() {
    char head[8];
    char* at = head;
    put_u32(at, 0);
    put_u32(at, kBinChunk);
    out_.write(std::string_view(head, sizeof head));
  }

  std::string json(const SceneExtents& e, uint64_t vertex_bytes, uint64_t index_bytes) const {
    // The version is digits and dots: nothing in it to escape.
    std::string j = R"({"asset":{"version":"2.0","generator":"zerb )";
    j += kVersion;
    j += R"("},"scene":0,)";
    j += R"("scenes":[{"nodes":[0]}],"nodes":[{"name":)";
    append_json_string(j, s_.object_name);
    if (vertices_ > 0) j += R"(,"mesh":0)";
    if (s_.bounds || s_.bounds_only) append_json_extents(j, e);
    j += "}]";
    if (vertices_ == 0) return j + "}";
    j += R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1)";
    if (colored_) j += R"(,"COLOR_0":2)";
    j += R"(},"indices":)";
    append_json_number(j, colored_ ? 3 : 2);
    j += R"(,"material":0,"mode":4}]}],)";
    j += R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":)";
    // Vertex colours multiply the base colour: under --color they stand as given.
    j += colored_ ? "[1,1,1,1]" : kGltfBaseColor;
    j += R"(,"metallicFactor":0,"roughnessFactor":0.5}}],)";
    j += R"("buffers":[{"byteLength":)";
    append_json_number(j, vertex_bytes + index_bytes);
    j += R"(}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)";
    append_json_number(j, vertex_bytes);
    j += R"(,"byteStride":)";
    append_json_number(j, stride_);
    j += R"(,"target":34962},{"buffer":0,"byteOffset":)";
    append_json_number(j, vertex_bytes);
    j += R"(,"byteLength":)";
    append_json_number(j, index_bytes);
    j += R"(,"target":34963}],"accessors":[)";
    const auto vec3 = [&](int offset) {
      j += R"({"bufferView":0,"byteOffset":)";
      append_json_number(j, offset);
      j += R"(,"componentType":5126,"count":)";
      append_json_number(j, vertices_);
      j += R"(,"type":"VEC3")";
    };
    vec3(0);
    j += R"(,"min":[)";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) j += ',';
      append_json_number(j, low_[i]);
    }
    j += R"(],"max":[)";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) j += ',';
      append_json_number(j, high_[i]);
    }
    j += "]},";
    vec3(12);
    j += "},";
    if (colored_) {
      vec3(24);
      j += "},";
    }
    j += R"({"bufferView":1,"byteOffset":0,"componentType":5125,"count":)";
    append_json_number(j, triangles_.count() * 3);
    j += R"(,"type":"SCALAR"}]})";
    return j;
  }

  const RunSettings& s_;
  OutStream& out_;
  const bool colored_;
  const size_t stride_;
  const uint64_t most_bytes_;
  uint64_t vertices_ = 0;
  float low_[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
  float high_[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                    std::numeric_limits<float>::lowest()};
  TriangleSpool triangles_;
};

}  // namespace

std::unique_ptr<MeshFormat> make_glb_format(const RunSettings& s, OutStream& out,
                                            uint64_t most_bytes) {
  return std::make_unique<GlbWriter>(s, out, most_bytes);
}

std::unique_ptr<MeshFormat> make_glb_format(const RunSettings& s, OutStream& out) {
  return make_glb_format(s, out, kMostGlbBytes);
}

}  // namespace zerb
