// Growing a part's bytes, and clearing a part for its next calls.
#include "mesh/mesh_part.h"

#include <algorithm>
#include <limits>

namespace zerb {

void GrowingBytes::grow(size_t n) {
  const size_t cap = std::max(size_ + n, 2 * cap_ + 4096);
  std::unique_ptr<char[]> bigger(new char[cap]);
  if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  cap_ = cap;
}

void MeshPart::clear() {
  vertex_records.clear();
  packed.clear();
  vertices = triangles = last_first_corner = highest_corner = 0;
  for (int i = 0; i < 3; ++i) {
    low[i] = std::numeric_limits<float>::infinity();
    high[i] = -std::numeric_limits<float>::infinity();
  }
}

}  // namespace zerb
