// Tests of the mesher fed on its own thread: the same mesh as the mesher called
// directly, and a fault of the sink's reaching the caller, whenever it comes.
#include "mesh/mesh_feed.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cstdint>
#include <cstring>
#include <string_view>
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

TubeSettings settings_of(const MeshRun& run) {
  return TubeSettings{run.sides, run.connectors_only, run.cylinders_only, run.close_chain};
}

// Cores as the feed is told of them: eight meshing threads and the taker, however
// many cores the machine has.
constexpr int kThreads = 9;

MeshRecord fed_mesh(const DotLines& lines, const MeshRun& run, bool threaded) {
  MeshRecord fed;
  MeshFeed feed(settings_of(run), fed, nullptr, threaded ? kThreads : 1);
  zerb::feed(feed, lines, run);
  return fed;
}

// Across many blocks of calls, loops and breaks included: on a thread of its own,
// the mesh is the one made on the caller's; where a loop may close, nothing is cut,
// and it is the mesher's called directly.
TEST(MeshFeed, GivesTheSameMeshOnAThreadOfItsOwn) {
  const DotLines walk = random_walk(5000, 0.3, 7, 0.8);
  DotLines broken = walk;
  for (size_t i = 700; i < broken.size(); i += 1300) broken[i] = std::nullopt;
  MeshRun loops;
  loops.close_chain = loops.multiple_composites = true;
  MeshRun few;
  few.sides = 5;
  for (const auto& [lines, run] : {std::pair{walk, MeshRun{}}, std::pair{broken, loops},
                                   std::pair{walk, few}, std::pair{DotLines{}, MeshRun{}}}) {
    const MeshRecord alone = fed_mesh(lines, run, false);
    EXPECT_TRUE(same_mesh(alone, fed_mesh(lines, run, true))) << lines.size();
    if (run.close_chain) {
      EXPECT_TRUE(same_mesh(alone, mesh_of(lines, run)));
    }
  }
}

// A long chain is cut into pieces that may be meshed apart: each closed, the cuts
// costing a few percent of the triangles at most.
TEST(MeshFeed, ALongChainIsCutIntoClosedPieces) {
  const DotLines walk = random_walk(2200, 0.3, 13, 0.6);
  for (int sides : {5, 24, 48}) {
    MeshRun run;
    run.sides = sides;
    const MeshRecord whole = mesh_of(walk, run), cut = fed_mesh(walk, run, false);
    EXPECT_EQ(closedness_fault(cut), "") << sides;
    EXPECT_GT(piece_volumes(cut).size(), piece_volumes(whole).size()) << sides;
    EXPECT_LT(cut.triangles.size(), 1.03 * whole.triangles.size()) << sides;
  }
}

// A format of raw vertex records, whose parts it unpacks into a record.
struct RecordingParts final : PartWriter {
  struct Raw {
    Vector3 position, normal;
    uint32_t paint;
  };
  size_t vertex_size() const override { return sizeof(Raw); }
  void put_vertex(char* at, const Vector3& p, const Vector3& n, uint32_t paint) const override {
    const Raw raw{p, n, paint};
    std::memcpy(at, &raw, sizeof raw);
  }
  void take(MeshPart& part, uint64_t base) override {
    const std::string_view records = part.vertex_records.view();
    for (size_t at = 0; at < records.size(); at += sizeof(Raw)) {
      Raw raw;
      std::memcpy(&raw, records.data() + at, sizeof raw);
      record.vertex(raw.position, raw.normal, raw.paint);
    }
    if (part.triangles == 0) return;
    record.triangle(base + part.first[0], base + part.first[1], base + part.first[2]);
    int64_t a = static_cast<int64_t>(base + part.first[0]);
    const auto* at = reinterpret_cast<const unsigned char*>(part.packed.view().data());
    for (uint64_t i = 1; i < part.triangles; ++i) {
      int64_t da, db, dc;
      at = unpack_triangle(at, da, db, dc);
      a += da;
      record.triangle(static_cast<uint64_t>(a), static_cast<uint64_t>(a + db),
                      static_cast<uint64_t>(a + dc));
    }
  }
  MeshRecord record;
};

// Chains that branch off spheres drawn before, as a tree's sections do.
template <class Target>
void feed_branches(Target& target, const DotLines& walk, size_t every) {
  PaintedDot prev = *walk[0];
  target.sphere(prev);
  for (size_t i = 1; i < walk.size(); ++i) {
    if (i % every == 0) {
      prev = *walk[i / 2];
      target.resume(prev);
    }
    target.connector(prev, *walk[i], false);
    target.sphere(*walk[i]);
    prev = *walk[i];
  }
  target.finish();
}

// Pieces apart meshed on several threads, each into parts of its own, give the
// mesh of one mesher on the caller's thread: breaks, spheres alone, branches, a
// chain cut, and pieces too short to be cut off.
TEST(MeshFeed, PartsMadeApartGiveTheMeshOfOneMesher) {
  const DotLines walk = random_walk(3000, 0.3, 11, 0.7);
  DotLines broken = walk;
  for (size_t i = 400; i < broken.size(); i += 450) broken[i] = std::nullopt;
  DotLines short_pieces = walk;
  for (size_t i = 5; i < short_pieces.size(); i += 7) short_pieces[i] = std::nullopt;
  MeshRun pieces;
  pieces.multiple_composites = true;
  MeshRun spheres;
  spheres.spheres_only = true;
  MeshRun coarse = pieces;
  coarse.sides = 5;
  // Turns back at every dot: each connector's zone is tens of rings, and a part
  // fills its budget and waits to be taken many times within one block.
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 400; ++i) rows.push_back({double(i % 2), 0.01 * i, 0, 0.3});
  const DotLines zigzag = dot_lines(rows);
  MeshRun fine;
  fine.sides = 40;
  const auto parts_mesh = [](const TubeSettings& settings, const auto& feed_calls) {
    RecordingParts parts;
    MeshRecord unused;
    MeshFeed feed(settings, unused, &parts, kThreads);
    feed_calls(feed);
    EXPECT_TRUE(unused.vertices.empty() && unused.triangles.empty());
    return parts.record;
  };
  for (const auto& [lines, run] :
       {std::pair{broken, pieces}, std::pair{short_pieces, pieces}, std::pair{walk, spheres},
        std::pair{broken, coarse}, std::pair{walk, MeshRun{}}, std::pair{zigzag, fine}}) {
    const MeshRecord made = parts_mesh(settings_of(run), [&](MeshFeed& f) {
      zerb::feed(f, lines, run);
    });
    EXPECT_TRUE(same_mesh(fed_mesh(lines, run, false), made)) << run.sides << " "
                                                              << dot_count(lines);
  }
  TubeSettings settings;
  settings.may_close = false;
  for (size_t every : {size_t{40}, size_t{900}}) {
    MeshRecord alone;
    MeshFeed feed(settings, alone, nullptr, 1);
    feed_branches(feed, walk, every);
    const MeshRecord made =
        parts_mesh(settings, [&](MeshFeed& f) { feed_branches(f, walk, every); });
    EXPECT_TRUE(same_mesh(alone, made)) << every;
    EXPECT_EQ(closedness_fault(made), "") << every;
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

// Early (a later call or finish() rethrows it), in the last block (finish() does),
// and with the feed dropped unfinished: no hang, and no fault but the sink's. Which
// call rethrows depends on how far the threads got, so a feed dropped unfinished may
// or may not have rethrown a fault its sink met.
TEST(MeshFeed, ASinkFaultReachesTheCaller) {
  const DotLines walk = random_walk(3000, 0.5, 3);
  const uint64_t all = mesh_of(walk, MeshRun{}).triangles.size();
  for (uint64_t at : {uint64_t{1}, uint64_t{5000}, all}) {
    FailingSink sink(at);
    MeshFeed feed(TubeSettings{}, sink, nullptr, kThreads);
    EXPECT_THROW(zerb::feed(feed, walk, MeshRun{}), std::length_error) << at;
  }
  for (uint64_t at : {uint64_t{0}, uint64_t{1}, uint64_t{5000}}) {
    FailingSink sink(at);
    MeshFeed unfinished(TubeSettings{}, sink, nullptr, kThreads);
    try {
      for (size_t i = 0; i < 2500; ++i) unfinished.sphere(*walk[i]);
    } catch (const std::length_error&) {
      EXPECT_NE(at, 0u) << "a sink that never fails";
    }
  }
}

// A format that refuses a vertex on a meshing thread, or a part where the parts
// are taken: in the first part, a later one, the last; the fault reaches the
// caller by a later call or finish(), and the threads end.
struct FailingParts final : PartWriter {
  FailingParts(uint64_t vertex_at, uint64_t take_at) : vertex_at(vertex_at), take_at(take_at) {}
  size_t vertex_size() const override { return 4; }
  void put_vertex(char* at, const Vector3&, const Vector3&, uint32_t) const override {
    if (++vertices == vertex_at) throw std::length_error("refused vertex");
    std::memset(at, 0, 4);
  }
  void take(MeshPart&, uint64_t) override {
    if (++takes == take_at) throw std::length_error("refused part");
  }
  const uint64_t vertex_at, take_at;
  mutable std::atomic<uint64_t> vertices{0};
  uint64_t takes = 0;
};

TEST(MeshFeed, APartFaultReachesTheCaller) {
  const DotLines walk = random_walk(20000, 0.5, 3);
  MeshRun run;
  run.multiple_composites = true;
  TubeSettings settings = settings_of(run);
  // Taken whole, to count the parts and vertices there are.
  FailingParts counting(0, 0);
  {
    MeshRecord unused;
    MeshFeed feed(settings, unused, &counting, kThreads);
    zerb::feed(feed, walk, run);
  }
  ASSERT_GT(counting.takes, 3u);
  const uint64_t parts = counting.takes, vertices = counting.vertices;
  for (const auto& [vertex_at, take_at] :
       {std::pair{uint64_t{1}, uint64_t{0}}, std::pair{vertices / 2, uint64_t{0}},
        std::pair{vertices, uint64_t{0}}, std::pair{uint64_t{0}, uint64_t{1}},
        std::pair{uint64_t{0}, parts / 2}, std::pair{uint64_t{0}, parts}}) {
    FailingParts failing(vertex_at, take_at);
    MeshRecord unused;
    MeshFeed feed(settings, unused, &failing, kThreads);
    EXPECT_THROW(zerb::feed(feed, walk, run), std::length_error) << vertex_at << " " << take_at;
  }
}

}  // namespace
}  // namespace zerb
