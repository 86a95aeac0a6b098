// Tests of the GLB writer's bound: a file holds at most 4 GB, and a mesh larger is
// refused as soon as its bytes so far pass the bound, with the message that says
// what to do; the bound is given to the writer, so that no test writes 4 GB.
#include "mesh_formats/glb_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zerb {
namespace {

// The file's length before the binary chunk's data: header, JSON chunk, chunk head.
constexpr uint64_t kHead = 12 + 8 + 4096 + 8;

struct Fed {
  bool refused = false;
  std::string what;
  uint64_t vertices_taken = 0;  // before the refusal, or all
  std::string file;
};

// Feeds `vertices` vertices, then `triangles` triangles, to a writer bound to `most`.
Fed feed(uint64_t most, uint64_t vertices, uint64_t triangles) {
  Fed f;
  RunSettings s;
  {
    OutStream out(&f.file);
    const std::unique_ptr<MeshFormat> w = make_glb_format(s, out, most);
    try {
      w->begin();
      for (uint64_t v = 0; v < vertices; ++v) {
        w->vertex({double(v), 0, 0}, {0, 0, 1}, 0);
        ++f.vertices_taken;
      }
      for (uint64_t t = 0; t < triangles; ++t) {
        w->triangle(t % vertices, (t + 1) % vertices, (t + 2) % vertices);
      }
      w->end(SceneExtents{});
    } catch (const MeshTooLarge& e) {
      f.refused = true;
      f.what = e.what();
    }
  }
  return f;
}

TEST(GlbFormat, AMeshPastTheBoundIsRefusedAsSoonAsItsBytesPassIt) {
  struct Case {
    const char* name;
    uint64_t most, vertices, triangles;
    bool refused;
    uint64_t vertices_taken;
  };
  // 24 bytes a vertex, 12 a triangle.
  const uint64_t exact = kHead + 4 * 24 + 4 * 12;
  const Case cases[] = {
      {"exactly the bound", exact, 4, 4, false, 4},
      {"a byte over, by the last triangle", exact - 1, 4, 4, true, 4},
      {"the 11th vertex of 1000 passes it", kHead + 10 * 24, 1000, 2000, true, 10},
      {"the largest file, far below", kMostGlbBytes, 1000, 2000, false, 1000},
  };
  for (const Case& c : cases) {
    const Fed f = feed(c.most, c.vertices, c.triangles);
    EXPECT_EQ(f.refused, c.refused) << c.name;
    EXPECT_EQ(f.vertices_taken, c.vertices_taken) << c.name;
    if (c.refused) {
      EXPECT_EQ(f.what, kGlbTooLarge) << c.name;
    } else {
      EXPECT_EQ(f.file.size(), kHead + c.vertices * 24 + c.triangles * 12) << c.name;
    }
  }
  EXPECT_EQ(std::string(kGlbTooLarge),
            "the mesh is larger than the 4 GB a GLB file holds: make it smaller with fewer "
            "--sides or with --simplify, or write --ply");
  // The header's length is 32 bits.
  EXPECT_EQ(kMostGlbBytes, 4294967295u);
}

}  // namespace
}  // namespace zerb
