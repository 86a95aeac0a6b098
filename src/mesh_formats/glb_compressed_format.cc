// The compressed GLB. Vertices are held for as long as a triangle may name them (their
// 16-bit positions come later, from their chunk's bounds); a chunk takes each vertex
// it is given and a copy of each older one a triangle of it names, and once full is
// packed on a free thread and set aside in the chunks' order. The JSON is small (a
// few numbers a chunk) and written at the end, ahead of the set-aside bytes.
#include "mesh_formats/glb_compressed_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/task_group.h"
#include "common/version.h"
#include "common/worker_thread.h"
#include "mesh_formats/glb_format.h"
#include "mesh_formats/gltf_json.h"
#include "writers/spool.h"

#ifdef ZERB_HAVE_MESHOPT
#include <meshoptimizer.h>
#endif

namespace zerb {

bool glb_compression_built_in() {
#ifdef ZERB_HAVE_MESHOPT
  return true;
#else
  return false;
#endif
}

std::string glb_compression_missing_message() {
  return "ZERB ERR: --compress needs meshoptimizer, which this zerb was built without: "
         "install libmeshoptimizer-dev (on Debian) and build zerb again";
}

#ifdef ZERB_HAVE_MESHOPT

namespace {

constexpr uint32_t kMagic = 0x46546C67;     // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr size_t kHeadBytes = 12 + 8 + 8;    // the file's header and both chunks' heads
// More than the JSON of a chunk, and of the rest, with the longest numbers and name:
// the bound the file's size is checked against as chunks are set aside.
constexpr uint64_t kJsonPerChunk = 1400;
constexpr uint64_t kJsonRest = 1200;

// As the mesh formats' other writers keep them: the last vertices, and a loop's
// first ring, which its closing step names.
constexpr uint64_t kRecent = uint64_t{1} << 17;
constexpr uint64_t kFirst = uint64_t{1} << 12;

// The bytes of each stream a vertex: 16-bit positions padded to 8 (a vertex
// attribute's stride is a multiple of 4), 8-bit normals padded to 4, 16-bit RGBA.
constexpr size_t kPositionStride = 8;
constexpr size_t kNormalStride = 4;
constexpr size_t kColorStride = 8;

// A vertex as held until its chunk is packed.
struct Held {
  float position[3];
  float normal[3];
  uint16_t color[4];
};

// A held vertex, and the chunk and place of its latest copy in one.
struct Slot {
  Held held;
  uint32_t chunk = 0;  // chunks count from 1
  uint32_t local = 0;
};

// One stream of a chunk: where its packed bytes are in the binary chunk, where its
// plain bytes would be in the fallback buffer.
struct Stream {
  uint64_t packed_at = 0, packed_bytes = 0;
  uint64_t plain_at = 0, plain_bytes = 0;
};

// What the JSON says of a chunk.
struct Chunk {
  uint32_t vertices = 0, indices = 0;
  float translation[3] = {0, 0, 0};
  float scale = 1;  // as a reader takes it: a 32-bit float
  uint16_t low[3] = {0, 0, 0}, high[3] = {0, 0, 0};  // of the quantized positions
  Stream positions, normals, colors, triangles;
};

uint16_t unorm16(double v) {
  const double clamped = v < 0 ? 0 : v > 1 ? 1 : v;
  return static_cast<uint16_t>(std::lround(clamped * 65535));
}

uint64_t padded4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// One chunk on its way into the file: its vertices and triangles as they come, then
// packed, on whichever thread is free, into its streams' bytes, whose places count
// from the chunk's start until it is set aside.
struct ChunkPacker {
  std::vector<Held> vertices;
  std::vector<uint32_t> indices;
  Chunk chunk;
  std::string bytes;         // the packed streams, each padded to 4
  uint64_t plain_bytes = 0;  // of the same in the fallback buffer, each padded to 4

  void pack(bool colored);

 private:
  void reorder();
  void quantize();
  void octahedral_normals();
  size_t pack_vertices(size_t n, size_t stride);
  Stream add(size_t packed, uint64_t plain);

  std::vector<Held> reordered_vertices_;
  std::vector<uint32_t> reordered_indices_;
  std::vector<unsigned char> plain_, packed_;  // a stream, plain and packed
  std::vector<float> normals_;                 // before the filter
};

void ChunkPacker::pack(bool colored) {
  reorder();
  bytes.clear();
  plain_bytes = 0;
  chunk = Chunk{};
  chunk.vertices = static_cast<uint32_t>(vertices.size());
  chunk.indices = static_cast<uint32_t>(indices.size());
  quantize();
  const size_t n = vertices.size();
  chunk.positions = add(pack_vertices(n, kPositionStride), n * kPositionStride);
  octahedral_normals();
  chunk.normals = add(pack_vertices(n, kNormalStride), n * kNormalStride);
  if (colored) {
    for (size_t v = 0; v < n; ++v) std::memcpy(&plain_[v * 8], vertices[v].color, 8);
    chunk.colors = add(pack_vertices(n, kColorStride), n * kColorStride);
  }
  packed_.resize(meshopt_encodeIndexBufferBound(indices.size(), n));
  chunk.triangles = add(meshopt_encodeIndexBuffer(packed_.data(), packed_.size(), indices.data(),
                                                  indices.size()),
                        indices.size() * 2);
}

// The triangles in the order a vertex cache likes, and the vertices in the order the
// triangles first name them: the order meshoptimizer packs best.
void ChunkPacker::reorder() {
  reordered_indices_.resize(indices.size());
  meshopt_optimizeVertexCache(reordered_indices_.data(), indices.data(), indices.size(),
                              vertices.size());
  reordered_vertices_.resize(vertices.size());
  const size_t kept =
      meshopt_optimizeVertexFetch(reordered_vertices_.data(), reordered_indices_.data(),
                                  reordered_indices_.size(), vertices.data(), vertices.size(),
                                  sizeof(Held));
  reordered_vertices_.resize(kept);
  vertices.swap(reordered_vertices_);
  indices.swap(reordered_indices_);
}

// The positions as 16-bit steps of one scale from the chunk's least corner, into
// plain_; the node's translation and scale in the chunk.
void ChunkPacker::quantize() {
  float low[3], high[3];
  for (int i = 0; i < 3; ++i) {
    low[i] = std::numeric_limits<float>::max();
    high[i] = std::numeric_limits<float>::lowest();
  }
  for (const Held& h : vertices) {
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], h.position[i]);
      high[i] = std::max(high[i], h.position[i]);
    }
  }
  double extent = 0;
  for (int i = 0; i < 3; ++i) extent = std::max(extent, double(high[i]) - double(low[i]));
  Chunk& c = chunk;
  c.scale = extent > 0 ? static_cast<float>(extent / 65535) : 1.0f;
  for (int i = 0; i < 3; ++i) {
    c.translation[i] = low[i];
    c.low[i] = 65535;
  }
  plain_.resize(vertices.size() * kColorStride);
  uint16_t* at = reinterpret_cast<uint16_t*>(plain_.data());
  for (const Held& h : vertices) {
    for (int i = 0; i < 3; ++i) {
      const double q = std::round((double(h.position[i]) - c.translation[i]) / double(c.scale));
      const uint16_t v = static_cast<uint16_t>(std::min(q, 65535.0));
      c.low[i] = std::min(c.low[i], v);
      c.high[i] = std::max(c.high[i], v);
      *at++ = v;
    }
    *at++ = 0;
  }
}

// The normals in 8-bit octahedral form into plain_, which the filter of their stream
// turns back into 8-bit vectors: two numbers vary where three did.
void ChunkPacker::octahedral_normals() {
  normals_.resize(vertices.size() * 4);
  float* at = normals_.data();
  for (const Held& h : vertices) {
    *at++ = h.normal[0];
    *at++ = h.normal[1];
    *at++ = h.normal[2];
    *at++ = 0;
  }
  meshopt_encodeFilterOct(plain_.data(), vertices.size(), kNormalStride, 8, normals_.data());
}

// The first `n` records of `stride` bytes in plain_ packed into packed_; their size.
size_t ChunkPacker::pack_vertices(size_t n, size_t stride) {
  packed_.resize(meshopt_encodeVertexBufferBound(n, stride));
  return meshopt_encodeVertexBuffer(packed_.data(), packed_.size(), plain_.data(), n, stride);
}

// The first `packed` bytes of packed_ added to the chunk's; in the fallback buffer
// `plain` more.
Stream ChunkPacker::add(size_t packed, uint64_t plain) {
  if (packed == 0) throw std::length_error("meshoptimizer could not pack a stream of the mesh");
  Stream s{.packed_at = bytes.size(), .packed_bytes = packed, .plain_at = plain_bytes,
           .plain_bytes = plain};
  bytes.append(reinterpret_cast<const char*>(packed_.data()), packed);
  bytes.resize(padded4(bytes.size()), '\0');
  plain_bytes += padded4(plain);
  return s;
}

// Chunks packed side by side at most, each with its own packer: the memory of a few.
constexpr int kMostPackingThreads = 2;

class CompressedGlbWriter final : public MeshFormat {
 public:
  CompressedGlbWriter(const RunSettings& s, OutStream& out, uint64_t most_bytes)
      : s_(s),
        out_(out),
        colored_(s.color != ColorMode::kNone),
        most_bytes_(most_bytes),
        recent_(kRecent),
        first_(kFirst),
        spool_(!s.in_turn) {
    meshopt_encodeIndexVersion(1);
    const int threads = s.in_turn ? 0 : std::min(cores_allowed() - 1, kMostPackingThreads);
    packers_.resize(size_t(std::max(threads, 0)) + 1);
    if (threads > 0) {
      group_ = std::make_unique<TaskGroup>(
          TaskGroup::Plan{.slots = packers_.size()},
          TaskGroup::Tasks{.run =
                               [this](size_t slot, int) {
                                 packers_[slot].pack(colored_);
                                 return true;
                               },
                           .retire = [this](size_t slot, int) { set_aside(packers_[slot]); }});
      group_->start_threads(threads);
    }
    filling_ = &packers_[0];
    filling_->vertices.reserve(kCompressedChunkVertices);
  }

  void begin() override {}

  bool recent_vertices_only() const override { return true; }

  void vertex(const Vector3& p, const Vector3& n, uint32_t paint) override {
    Held h;
    h.position[0] = position_float(p.x);
    h.position[1] = position_float(p.y);
    h.position[2] = position_float(p.z);
    h.normal[0] = static_cast<float>(n.x);
    h.normal[1] = static_cast<float>(n.y);
    h.normal[2] = static_cast<float>(n.z);
    std::memcpy(h.color, color_of(paint), sizeof h.color);
    if (filling_->vertices.size() == kCompressedChunkVertices) close_chunk();
    Slot& slot = recent_[vertices_ % kRecent];
    slot = {h, chunk_number_, take_into_chunk(h)};
    if (vertices_ < kFirst) first_[vertices_] = slot;
    ++vertices_;
  }

  void triangle(uint64_t a, uint64_t b, uint64_t c) override {
    Slot* const corners[3] = {&slot_of(a), &slot_of(b), &slot_of(c)};
    uint64_t missing = 0;
    for (int i = 0; i < 3; ++i) {
      const bool repeated = (i > 0 && corners[i] == corners[0]) || (i > 1 && corners[i] == corners[1]);
      if (!repeated && corners[i]->chunk != chunk_number_) ++missing;
    }
    if (filling_->vertices.size() + missing > kCompressedChunkVertices) close_chunk();
    for (Slot* corner : corners) {
      if (corner->chunk != chunk_number_) {
        corner->local = take_into_chunk(corner->held);
        corner->chunk = chunk_number_;
      }
      filling_->indices.push_back(corner->local);
    }
  }

  void end(const SceneExtents& scene) override {
    close_chunk();
    if (group_ != nullptr) group_->finish();
    const uint64_t bin = spool_.settle();
    std::string json = this->json(scene, bin);
    json.resize(padded4(json.size()), ' ');
    const uint64_t total = 12 + 8 + json.size() + (bin > 0 ? 8 + bin : 0);
    if (total > most_bytes_) throw MeshTooLarge(kGlbTooLarge);
    char head[12 + 8];
    char* at = head;
    put_u32(at, kMagic);
    put_u32(at, 2);
    put_u32(at, static_cast<uint32_t>(total));
    put_u32(at, static_cast<uint32_t>(json.size()));
    put_u32(at, kJsonChunk);
    out_.write(std::string_view(head, sizeof head));
    out_.write(json);
    if (bin == 0) return;
    at = head;
    put_u32(at, static_cast<uint32_t>(bin));
    put_u32(at, kBinChunk);
    out_.write(std::string_view(head, 8));
    out_.write_file(spool_.fd(), bin);
  }

 private:
  // The paint as 16-bit linear RGBA; the last one is kept, for paints come in runs.
  const uint16_t* color_of(uint32_t paint) {
    if (!colored_) return kNoColor;
    if (paint != last_paint_ || !painted_) {
      const LinearRgb c = to_linear(color_of_paint(paint));
      last_color_[0] = unorm16(c.r);
      last_color_[1] = unorm16(c.g);
      last_color_[2] = unorm16(c.b);
      last_color_[3] = 65535;
      last_paint_ = paint;
      painted_ = true;
    }
    return last_color_;
  }

  Slot& slot_of(uint64_t i) {
    if (i < vertices_ && i + kRecent >= vertices_) return recent_[i % kRecent];
    if (i < kFirst) return first_[i];
    throw std::logic_error("a triangle names a corner the compressed GLB writer no longer holds");
  }

  uint32_t take_into_chunk(const Held& h) {
    filling_->vertices.push_back(h);
    return static_cast<uint32_t>(filling_->vertices.size() - 1);
  }

  // Hands the chunk on to be packed and set aside, and starts the next in a free
  // packer; a chunk no triangle names is dropped, its vertices copied where a later
  // one does.
  void close_chunk() {
    ++chunk_number_;
    if (filling_->indices.empty()) {
      filling_->vertices.clear();
      return;
    }
    if (group_ == nullptr) {
      filling_->pack(colored_);
      set_aside(*filling_);
    } else {
      group_->submit();
      filling_ = &packers_[group_->filling()];
    }
    filling_->vertices.clear();
    filling_->indices.clear();
  }

  // In the chunks' order: the packed chunk after those before it.
  void set_aside(ChunkPacker& p) {
    Chunk c = p.chunk;
    for (Stream* s : {&c.positions, &c.normals, &c.colors, &c.triangles}) {
      s->packed_at += packed_at_;
      s->plain_at += plain_at_;
    }
    spool_.stream().write(p.bytes);
    packed_at_ += p.bytes.size();
    plain_at_ += p.plain_bytes;
    chunks_.push_back(c);
    check_size();
  }

  // The file's size so far with room for the JSON: it only grows.
  void check_size() const {
    const uint64_t size = kHeadBytes + kJsonRest + chunks_.size() * kJsonPerChunk + packed_at_;
    if (size > most_bytes_) [[unlikely]] throw MeshTooLarge(kGlbTooLarge);
  }

  std::string json(const SceneExtents& e, uint64_t bin) const;
  void append_node(std::string& j, const SceneExtents& e) const;
  void append_meshes(std::string& j) const;
  void append_buffers(std::string& j, uint64_t bin) const;
  void append_accessors(std::string& j) const;

  static constexpr uint16_t kNoColor[4] = {0, 0, 0, 0};

  const RunSettings& s_;
  OutStream& out_;
  const bool colored_;
  const uint64_t most_bytes_;
  uint64_t vertices_ = 0;
  std::vector<Slot> recent_;
  std::vector<Slot> first_;
  uint32_t chunk_number_ = 1;
  std::vector<Chunk> chunks_;  // set aside
  uint64_t packed_at_ = 0, plain_at_ = 0;
  Spool spool_;
  uint32_t last_paint_ = 0;
  bool painted_ = false;
  uint16_t last_color_[4] = {0, 0, 0, 0};
  std::vector<ChunkPacker> packers_;  // one a slot of the group
  ChunkPacker* filling_ = nullptr;
  // Last: stopped before what its tasks use goes.
  std::unique_ptr<TaskGroup> group_;
};

std::string CompressedGlbWriter::json(const SceneExtents& e, uint64_t bin) const {
  // The version is digits and dots: nothing in it to escape.
  std::string j = R"({"asset":{"version":"2.0","generator":"zerb )";
  j += kVersion;
  j += R"("},)";
  if (!chunks_.empty()) {
    constexpr std::string_view kExtensions =
        R"(["EXT_meshopt_compression","KHR_mesh_quantization"])";
    j += R"("extensionsUsed":)";
    j += kExtensions;
    j += R"(,"extensionsRequired":)";
    j += kExtensions;
    j += ',';
  }
  j += R"("scene":0,"scenes":[{"nodes":[0]}],)";
  append_node(j, e);
  if (chunks_.empty()) return j + "}";
  append_meshes(j);
  j += R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":)";
  // Vertex colours multiply the base colour: under --color they stand as given.
  j += colored_ ? "[1,1,1,1]" : kGltfBaseColor;
  j += R"(,"metallicFactor":0,"roughnessFactor":0.5}}],)";
  append_buffers(j, bin);
  append_accessors(j);
  return j + "}";
}

// The object's node, and a child for each chunk whose transform takes its
// positions back.
void CompressedGlbWriter::append_node(std::string& j, const SceneExtents& e) const {
  j += R"("nodes":[{"name":)";
  append_json_string(j, s_.object_name);
  if (!chunks_.empty()) {
    j += R"(,"children":[)";
    for (size_t i = 0; i < chunks_.size(); ++i) {
      if (i > 0) j += ',';
      append_json_number(j, i + 1);
    }
    j += ']';
  }
  if (s_.bounds || s_.bounds_only) append_json_extents(j, e);
  j += '}';
  for (size_t i = 0; i < chunks_.size(); ++i) {
    const Chunk& c = chunks_[i];
    j += R"(,{"mesh":)";
    append_json_number(j, i);
    j += R"(,"translation":)";
    append_json_triple(j, c.translation[0], c.translation[1], c.translation[2]);
    j += R"(,"scale":)";
    append_json_triple(j, c.scale, c.scale, c.scale);
    j += '}';
  }
  j += ']';
}

// Each chunk's mesh: its accessors are the position, normal, (colour,) indices, in
// that order from the chunk's first.
void CompressedGlbWriter::append_meshes(std::string& j) const {
  const size_t each = colored_ ? 4 : 3;
  j += R"(,"meshes":[)";
  for (size_t i = 0; i < chunks_.size(); ++i) {
    const size_t first = i * each;
    if (i > 0) j += ',';
    j += R"({"primitives":[{"attributes":{"POSITION":)";
    append_json_number(j, first);
    j += R"(,"NORMAL":)";
    append_json_number(j, first + 1);
    if (colored_) {
      j += R"(,"COLOR_0":)";
      append_json_number(j, first + 2);
    }
    j += R"(},"indices":)";
    append_json_number(j, first + each - 1);
    j += R"(,"material":0,"mode":4}]})";
  }
  j += "],";
}

// The binary chunk, which holds the packed streams, and the fallback buffer, which
// holds none of its bytes; a buffer view for each stream of each chunk, in the
// accessors' order.
void CompressedGlbWriter::append_buffers(std::string& j, uint64_t bin) const {
  j += R"("buffers":[{"byteLength":)";
  append_json_number(j, bin);
  j += R"(},{"byteLength":)";
  append_json_number(j, plain_at_);
  j += R"(,"extensions":{"EXT_meshopt_compression":{"fallback":true}}}],"bufferViews":[)";
  bool first = true;
  const auto view = [&](const Stream& s, size_t stride, uint32_t count, bool indices,
                        std::string_view filter = "") {
    if (!first) j += ',';
    first = false;
    j += R"({"buffer":1,"byteOffset":)";
    append_json_number(j, s.plain_at);
    j += R"(,"byteLength":)";
    append_json_number(j, s.plain_bytes);
    if (!indices) {
      j += R"(,"byteStride":)";
      append_json_number(j, stride);
    }
    j += R"(,"target":)";
    j += indices ? "34963" : "34962";
    j += R"(,"extensions":{"EXT_meshopt_compression":{"buffer":0,"byteOffset":)";
    append_json_number(j, s.packed_at);
    j += R"(,"byteLength":)";
    append_json_number(j, s.packed_bytes);
    j += R"(,"byteStride":)";
    append_json_number(j, stride);
    j += R"(,"count":)";
    append_json_number(j, count);
    j += R"(,"mode":)";
    j += indices ? R"("TRIANGLES")" : R"("ATTRIBUTES")";
    if (!filter.empty()) {
      j += ",\"filter\":\"";
      j += filter;
      j += '"';
    }
    j += "}}}";
  };
  for (const Chunk& c : chunks_) {
    view(c.positions, kPositionStride, c.vertices, false);
    view(c.normals, kNormalStride, c.vertices, false, "OCTAHEDRAL");
    if (colored_) view(c.colors, kColorStride, c.vertices, false);
    view(c.triangles, 2, c.indices, true);
  }
  j += "],";
}

void CompressedGlbWriter::append_accessors(std::string& j) const {
  j += R"("accessors":[)";
  size_t view = 0;
  const auto accessor = [&](int component, bool normalized, uint32_t count, const char* type) {
    if (view > 0) j += ',';
    j += R"({"bufferView":)";
    append_json_number(j, view++);
    j += R"(,"componentType":)";
    append_json_number(j, component);
    if (normalized) j += R"(,"normalized":true)";
    j += R"(,"count":)";
    append_json_number(j, count);
    j += ",\"type\":\"";
    j += type;
    j += '"';
  };
  for (const Chunk& c : chunks_) {
    accessor(5123, false, c.vertices, "VEC3");
    j += R"(,"min":)";
    append_json_triple(j, c.low[0], c.low[1], c.low[2]);
    j += R"(,"max":)";
    append_json_triple(j, c.high[0], c.high[1], c.high[2]);
    j += '}';
    accessor(5120, true, c.vertices, "VEC3");
    j += '}';
    if (colored_) {
      accessor(5123, true, c.vertices, "VEC4");
      j += '}';
    }
    accessor(5123, false, c.indices, "SCALAR");
    j += '}';
  }
  j += ']';
}

}  // namespace

std::unique_ptr<MeshFormat> make_compressed_glb_format(const RunSettings& s, OutStream& out,
                                                       uint64_t most_bytes) {
  return std::make_unique<CompressedGlbWriter>(s, out, most_bytes);
}

#else  // no meshoptimizer

std::unique_ptr<MeshFormat> make_compressed_glb_format(const RunSettings&, OutStream&, uint64_t) {
  throw std::logic_error(glb_compression_missing_message());
}

#endif

std::unique_ptr<MeshFormat> make_compressed_glb_format(const RunSettings& s, OutStream& out) {
  return make_compressed_glb_format(s, out, kMostGlbBytes);
}

}  // namespace zerb
