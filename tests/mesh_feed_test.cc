// Tests of the mesher fed on its own thread: the same mesh as the mesher called
// directly, and a fault of the sink's reaching the caller, whenever it comes.
#include "mesh/mesh_feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "mesh_util.h"

namespace zerb {
namespace {

bool same_mesh(const MeshRecord& a, const MeshRecord& b) {
  if (a.vertices.size() != b.vertices.size() || a.triangles != b.triangles) return false;
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    const auto &p = a.vertices[i], &q = b.vertices[i];
    if (p.position.x != q.position.x || p.position.y != q.position.y ||
        p.position.z != q.position.z || p.normal.x != q.normal.x || p.normal.y != q.normal.y ||
        p.normal.z != q.normal.z || p.paint != q.paint) {
      return false;
    }
  }
  return true;
}

// Across many blocks of calls, loops and breaks included.
TEST(MeshFeed, GivesTheMeshOfTheMesherCalledDirectly) {
  const DotLines walk = random_walk(5000, 0.3, 7, 0.8);
  DotLines broken = walk;
  for (size_t i = 700; i < broken.size(); i += 1300) broken[i] = std::nullopt;
  MeshRun loops;
  loops.close_chain = loops.multiple_composites = true;
  MeshRun few;
  few.sides = 5;
  for (const auto& [lines, run] : {std::pair{walk, MeshRun{}}, std::pair{broken, loops},
                                   std::pair{walk, few}, std::pair{DotLines{}, MeshRun{}}}) {
    const MeshRecord direct = mesh_of(lines, run);
    for (bool threaded : {true, false}) {
      MeshRecord fed;
      MeshFeed feed(TubeSettings{run.sides, run.connectors_only, run.cylinders_only}, fed,
                    threaded);
      zerb::feed(feed, lines, run);
      EXPECT_TRUE(same_mesh(direct, fed)) << threaded << " " << lines.size();
    }
  }
}

struct FailingSink final : MeshSink {
  explicit FailingSink(uint64_t at) : fail_at(at) {}
  void vertex(const Vector3&, const Vector3&, uint32_t) override {}
  void triangle(uint64_t, uint64_t, uint64_t) override {
    if (++triangles == fail_at) throw std::length_error("too many");
  }
  uint64_t fail_at;
  uint64_t triangles = 0;
};

// Early (a later call rethrows it), in the last block (finish() does), and never
// reached, with the feed dropped unfinished: no hang, nothing lost.
TEST(MeshFeed, ASinkFaultReachesTheCaller) {
  const DotLines walk = random_walk(3000, 0.5, 3);
  const uint64_t all = mesh_of(walk, MeshRun{}).triangles.size();
  for (uint64_t at : {uint64_t{1}, uint64_t{5000}, all}) {
    FailingSink sink(at);
    MeshFeed feed(TubeSettings{}, sink, true);
    EXPECT_THROW(zerb::feed(feed, walk, MeshRun{}), std::length_error) << at;
  }
  FailingSink sink(all + 1);
  MeshFeed unfinished(TubeSettings{}, sink, true);
  for (size_t i = 0; i < 2500; ++i) unfinished.sphere(*walk[i]);
}

}  // namespace
}  // namespace zerb
