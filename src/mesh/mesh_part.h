// A part of a mesh made on a thread of its own: its vertices already as the
// format's records, its triangles packed, its vertices numbered from the start of
// the calls it belongs to, so that only where it goes in the file waits for the
// parts before it.
#ifndef ZERB_MESH_MESH_PART_H_
#define ZERB_MESH_MESH_PART_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/out_stream.h"
#include "mesh/mesh_sink.h"
#include "writers/triangle_spool.h"

namespace zerb {

// Bytes that grow at their end without being cleared first.
class GrowingBytes {
 public:
  char* reserve(size_t n) {
    if (n > cap_ - size_) grow(n);
    return data_.get() + size_;
  }
  void commit(size_t n) { size_ += n; }
  void clear() { size_ = 0; }
  std::string_view view() const { return {data_.get(), size_}; }
  // Writes the bytes to `out`, which may keep them and leave other room here.
  void write_to(OutStream& out) {
    out.write_block(data_, cap_, size_);
    size_ = 0;
  }

 private:
  void grow(size_t n);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0, cap_ = 0;
};

struct MeshPart {
  GrowingBytes vertex_records;
  uint64_t vertices = 0;
  // The first triangle as it is; the rest packed, each from the one before it.
  uint64_t first[3] = {0, 0, 0};
  GrowingBytes packed;
  uint64_t triangles = 0;
  uint64_t last_first_corner = 0;  // of the last triangle
  uint64_t highest_corner = 0;
  // The positions' bounds as 32-bit floats.
  float low[3], high[3];

  void clear();
};

// A format whose vertices are records of one size, which any thread may write, and
// which takes a mesh's parts one after the other, in order.
class PartWriter {
 public:
  virtual ~PartWriter() = default;
  virtual size_t vertex_size() const = 0;
  // Writes the record of a vertex at `at`; may throw for one the format cannot hold.
  virtual void put_vertex(char* at, const Vector3& position, const Vector3& normal,
                          uint32_t paint) const = 0;
  // The part's vertices follow all taken before; its vertex numbers count from
  // `base`. Its bytes may be taken away with it.
  virtual void take(MeshPart& part, uint64_t base) = 0;
};

// A mesher's output turned into parts, into whichever part it fills.
class PartSink final : public MeshSink {
 public:
  explicit PartSink(const PartWriter& format) : format_(format), size_(format.vertex_size()) {}

  void fill(MeshPart& part) {
    part.clear();
    part_ = &part;
  }

  void vertex(const Vector3& p, const Vector3& n, uint32_t paint) override {
    MeshPart& part = *part_;
    format_.put_vertex(part.vertex_records.reserve(size_), p, n, paint);
    part.vertex_records.commit(size_);
    const float f[3] = {static_cast<float>(p.x), static_cast<float>(p.y),
                        static_cast<float>(p.z)};
    for (int i = 0; i < 3; ++i) {
      part.low[i] = f[i] < part.low[i] ? f[i] : part.low[i];
      part.high[i] = f[i] > part.high[i] ? f[i] : part.high[i];
    }
    ++part.vertices;
  }

  void triangle(uint64_t a, uint64_t b, uint64_t c) override {
    MeshPart& part = *part_;
    const uint64_t highest = a > b ? (a > c ? a : c) : (b > c ? b : c);
    if (highest > part.highest_corner) part.highest_corner = highest;
    if (part.triangles++ == 0) {
      part.first[0] = a;
      part.first[1] = b;
      part.first[2] = c;
    } else {
      char* const start = part.packed.reserve(kPackedTriangleMax);
      const auto diff = [](uint64_t x, uint64_t y) {
        return static_cast<int64_t>(x) - static_cast<int64_t>(y);
      };
      char* const end =
          pack_triangle(start, diff(a, part.last_first_corner), diff(b, a), diff(c, a));
      part.packed.commit(static_cast<size_t>(end - start));
    }
    part.last_first_corner = a;
  }

 private:
  const PartWriter& format_;
  const size_t size_;
  MeshPart* part_ = nullptr;
};

}  // namespace zerb

#endif  // ZERB_MESH_MESH_PART_H_
