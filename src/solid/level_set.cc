// The level-set module: every sphere and hull written into a narrow-band OpenVDB
// level set (union = min in the band), meshed by volumeToMesh or written as a file.
// Built as a module of its own, loaded by level_set_module.cc.
#include "solid/level_set.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <streambuf>
#include <string_view>

#include <openvdb/openvdb.h>
#include <openvdb/io/Stream.h>
#include <openvdb/tools/Prune.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>

#include "common/task_group.h"

namespace zerb {

namespace {

// The level set's half width, in voxels: OpenVDB's own, which its tools expect.
constexpr double kHalfWidth = 3.0;

openvdb::Coord voxel_at(double x, double y, double z, double h, bool up) {
  const auto index = [&](double v) {
    return static_cast<int>(up ? std::ceil(v / h) : std::floor(v / h));
  };
  return openvdb::Coord(index(x), index(y), index(z));
}

// The voxels of the band about a piece, visited in boxes along its axis so that a
// long slanted hull does not visit the whole box it lies in: the hull is the union
// of the spheres between its ends, so each box holds a stretch of it. Only voxels
// whose x number lies in [x_from, x_to) are visited.
template <typename Visit>
void visit_near(const SolidPiece& piece, double h, double band, int x_from, int x_to,
                Visit&& visit) {
  const double reach = std::max({piece.ra, piece.rb, h}) + band;
  const int stretches = std::max(1, static_cast<int>(std::ceil(piece.length / reach)));
  for (int k = 0; k < stretches; ++k) {
    const double t0 = double(k) / stretches, t1 = double(k + 1) / stretches;
    SolidPiece part = piece;
    part.a = piece.a + t0 * (piece.b - piece.a);
    part.b = piece.a + t1 * (piece.b - piece.a);
    part.ra = piece.ra + t0 * (piece.rb - piece.ra);
    part.rb = piece.ra + t1 * (piece.rb - piece.ra);
    Vector3 low, high;
    piece_bounds(part, low, high);
    const openvdb::Coord from = voxel_at(low.x - band, low.y - band, low.z - band, h, false);
    const openvdb::Coord to = voxel_at(high.x + band, high.y + band, high.z + band, h, true);
    const int i_to = std::min(to.x(), x_to - 1);
    for (int i = std::max(from.x(), x_from); i <= i_to; ++i) {
      for (int j = from.y(); j <= to.y(); ++j) {
        for (int l = from.z(); l <= to.z(); ++l) {
          visit(openvdb::Coord(i, j, l), piece_distance(piece, Vector3{i * h, j * h, l * h}).distance);
        }
      }
    }
  }
}

// The level set of the union, and for each voxel of its band the piece nearest.
struct LevelSet {
  openvdb::FloatGrid::Ptr distance;
  openvdb::Int32Grid::Ptr nearest;
};

// The voxels of x number in [from, to), a multiple of a leaf's width apart so that
// no leaf node lies in two slabs, with the pieces that reach into them in their order.
struct Slab {
  int from = INT_MIN, to = INT_MAX;
  std::vector<uint32_t> pieces;
  LevelSet set;
};

LevelSet empty_level_set(double h) {
  const double band = kHalfWidth * h;
  LevelSet set{.distance = openvdb::FloatGrid::create(static_cast<float>(band)),
               .nearest = openvdb::Int32Grid::create(-1)};
  set.distance->setTransform(openvdb::math::Transform::createLinearTransform(h));
  set.nearest->setTransform(set.distance->transform().copy());
  set.distance->setGridClass(openvdb::GRID_LEVEL_SET);
  set.distance->setName("surface");
  return set;
}

// The band of a slab: each voxel takes the least distance of the pieces that reach
// it, the first such piece on a tie, whichever slab it falls in, so the slabs' sets
// put together are the same whatever the slabs.
void fill_slab(const std::vector<SolidPiece>& pieces, double h, Slab& slab) {
  const double band = kHalfWidth * h;
  slab.set = empty_level_set(h);
  auto d = slab.set.distance->getAccessor();
  auto n = slab.set.nearest->getAccessor();
  // A voxel on the surface itself would put vertices of several cells at one place,
  // their triangles of no area: it is moved just outside, by far less than a voxel.
  const double on_surface = 1e-3 * h;
  // The band of each piece, the least distance kept...
  for (const uint32_t p : slab.pieces) {
    visit_near(pieces[p], h, band, slab.from, slab.to, [&](const openvdb::Coord& ijk, double v) {
      if (std::abs(v) < on_surface) v = on_surface;
      if (std::abs(v) >= band || !(v < d.getValue(ijk))) return;
      d.setValue(ijk, static_cast<float>(v));
      n.setValue(ijk, static_cast<int32_t>(p));
    });
  }
  // ...then what lies deep inside another piece leaves the band: that surface is
  // within the union.
  for (const uint32_t p : slab.pieces) {
    visit_near(pieces[p], h, band, slab.from, slab.to, [&](const openvdb::Coord& ijk, double v) {
      if (v <= -band && d.isValueOn(ijk)) d.setValueOff(ijk, static_cast<float>(-band));
    });
  }
}

// Slabs of about as many pieces each, enough of them for `cores` to share.
std::vector<Slab> cut_slabs(const std::vector<SolidPiece>& pieces, double h, int cores) {
  constexpr int kLeafWidth = 8;           // voxels across an OpenVDB leaf node
  constexpr size_t kSlabsPerCore = 4;     // so that a slab slower than the rest waits less
  constexpr size_t kLeastPiecesPerSlab = 64;
  const double band = kHalfWidth * h;
  std::vector<int> from(pieces.size()), to(pieces.size()), middle(pieces.size());
  for (size_t p = 0; p < pieces.size(); ++p) {
    Vector3 low, high;
    piece_bounds(pieces[p], low, high);
    from[p] = static_cast<int>(std::floor((low.x - band) / h));
    to[p] = static_cast<int>(std::ceil((high.x + band) / h));
    middle[p] = from[p] / 2 + to[p] / 2;
  }
  const size_t wanted = cores <= 1 ? 1
                                   : std::clamp<size_t>(pieces.size() / kLeastPiecesPerSlab, 1,
                                                        size_t(cores) * kSlabsPerCore);
  std::vector<int> cuts;  // where each slab but the first begins
  if (wanted > 1) {
    std::vector<int> sorted = middle;
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 1; k < wanted; ++k) {
      const int at = sorted[k * sorted.size() / wanted];
      const int cut = at - ((at % kLeafWidth) + kLeafWidth) % kLeafWidth;  // down to a leaf's edge
      if (cuts.empty() || cut > cuts.back()) cuts.push_back(cut);
    }
  }
  std::vector<Slab> slabs(cuts.size() + 1);
  for (size_t k = 0; k < cuts.size(); ++k) slabs[k].to = slabs[k + 1].from = cuts[k];
  for (size_t p = 0; p < pieces.size(); ++p) {
    // The slabs holding from[p]..to[p]: from the last cut at or below from[p].
    size_t k = size_t(std::upper_bound(cuts.begin(), cuts.end(), from[p]) - cuts.begin());
    for (; k < slabs.size() && slabs[k].from <= to[p]; ++k) {
      slabs[k].pieces.push_back(static_cast<uint32_t>(p));
    }
  }
  return slabs;
}

// The level set of the union, and for each voxel of its band the piece nearest:
// made in slabs on up to `cores` threads, the same whatever their number.
LevelSet make_level_set(const std::vector<SolidPiece>& pieces, double h, int cores) {
  LevelSet set = empty_level_set(h);
  std::vector<Slab> slabs = cut_slabs(pieces, h, cores);
  TaskGroup group(TaskGroup::Plan{.slots = slabs.size() + 1, .caller_runs = true},
                  TaskGroup::Tasks{.run =
                                       [&](size_t slot, int) {
                                         fill_slab(pieces, h, slabs[slot]);
                                         return true;
                                       },
                                   // The slabs share no leaf: their nodes are moved over.
                                   .retire =
                                       [&](size_t slot, int) {
                                         Slab& slab = slabs[slot];
                                         set.distance->tree().merge(slab.set.distance->tree(),
                                                                    openvdb::MERGE_NODES);
                                         set.nearest->tree().merge(slab.set.nearest->tree(),
                                                                   openvdb::MERGE_NODES);
                                         slab = Slab{};
                                       }});
  if (slabs.size() > 1) group.start_threads(std::min<int>(cores, int(slabs.size())) - 1);
  for (size_t k = 0; k < slabs.size(); ++k) group.submit();
  group.finish();
  // Nodes left with no voxel in the band go back to the background, so that the
  // band alone gives the signs of everything off it.
  openvdb::tools::pruneInactive(set.distance->tree());
  openvdb::tools::signedFloodFill(set.distance->tree());
  openvdb::tools::pruneLevelSet(set.distance->tree());
  return set;
}

// Of the pieces nearest the corners of the point's voxel, the one nearest it.
int32_t nearest_piece(const std::vector<SolidPiece>& pieces,
                      openvdb::Int32Grid::ConstAccessor& nearest, double h, const Vector3& p) {
  const openvdb::Coord base = voxel_at(p.x, p.y, p.z, h, false);
  int32_t best = 0;
  double best_distance = HUGE_VAL;
  for (int corner = 0; corner < 8; ++corner) {
    const int32_t at = nearest.getValue(base.offsetBy(corner & 1, (corner >> 1) & 1, corner >> 2));
    if (at < 0) continue;
    const double d = std::abs(piece_distance(pieces[size_t(at)], p).distance);
    if (d < best_distance) best = at, best_distance = d;
  }
  return best;
}

// Twice the area of a triangle.
double twice_area(const openvdb::Vec3s& a, const openvdb::Vec3s& b, const openvdb::Vec3s& c) {
  return (b - a).cross(c - a).length();
}

// The triangles wound outward (OpenVDB winds them inward), each quad cut along the
// diagonal that leaves its thinner half the larger, a quad of three corners one
// triangle.
void put_triangles(const std::vector<openvdb::Vec3s>& points,
                   const std::vector<openvdb::Vec3I>& triangles,
                   const std::vector<openvdb::Vec4I>& quads, std::vector<uint32_t>& out) {
  const auto put = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (a == b || b == c || c == a) return;
    out.insert(out.end(), {a, c, b});
  };
  for (const openvdb::Vec3I& t : triangles) put(t[0], t[1], t[2]);
  for (const openvdb::Vec4I& q : quads) {
    const auto &a = points[q[0]], &b = points[q[1]], &c = points[q[2]], &d = points[q[3]];
    const double by_ac = std::min(twice_area(a, b, c), twice_area(a, c, d));
    const double by_bd = std::min(twice_area(a, b, d), twice_area(b, c, d));
    if (by_ac >= by_bd) {
      put(q[0], q[1], q[2]);
      put(q[0], q[2], q[3]);
    } else {
      put(q[0], q[1], q[3]);
      put(q[1], q[2], q[3]);
    }
  }
}

// Six times the signed volume of each connected set of triangles, by the set's
// root vertex, and each vertex's root.
std::vector<uint32_t> shell_roots(size_t points, const std::vector<uint32_t>& triangles) {
  std::vector<uint32_t> root(points);
  for (uint32_t v = 0; v < points; ++v) root[v] = v;
  const auto find = [&](uint32_t v) {
    while (root[v] != v) v = root[v] = root[root[v]];
    return v;
  };
  for (size_t t = 0; t < triangles.size(); t += 3) {
    root[find(triangles[t + 1])] = find(triangles[t]);
    root[find(triangles[t + 2])] = find(triangles[t]);
  }
  for (uint32_t v = 0; v < points; ++v) root[v] = find(v);
  return root;
}

// The shells wound inward are the walls of voids enclosed in the solid, pockets
// where pieces meet: they go, the voids filled, and the points of none are left out.
void fill_voids(SolidMesh& mesh) {
  const size_t points = mesh.nearest.size();
  const std::vector<uint32_t> root = shell_roots(points, mesh.triangles);
  std::vector<double> volume(points, 0.0);
  const auto at = [&](uint32_t v) {
    return Vector3{mesh.points[3 * v], mesh.points[3 * v + 1], mesh.points[3 * v + 2]};
  };
  for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
    const uint32_t* c = &mesh.triangles[t];
    volume[root[c[0]]] += dot(at(c[0]), cross(at(c[1]), at(c[2])));
  }
  std::vector<uint32_t> renumbered(points, UINT32_MAX);
  SolidMesh kept;
  for (uint32_t v = 0; v < points; ++v) {
    if (!(volume[root[v]] > 0)) continue;
    renumbered[v] = static_cast<uint32_t>(kept.nearest.size());
    kept.points.insert(kept.points.end(), {mesh.points[3 * v], mesh.points[3 * v + 1],
                                           mesh.points[3 * v + 2]});
    kept.nearest.push_back(mesh.nearest[v]);
  }
  for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
    if (renumbered[mesh.triangles[t]] == UINT32_MAX) continue;
    for (int i = 0; i < 3; ++i) kept.triangles.push_back(renumbered[mesh.triangles[t + i]]);
  }
  mesh = std::move(kept);
}

void mesh(const std::vector<SolidPiece>& pieces, double voxel, double adaptivity, int cores,
          SolidMesh& out) {
  // OpenVDB's tools on the calling thread alone: no thread of theirs beside the
  // program's own, whose signals are blocked; the level set's band is made on the
  // task group's threads.
  tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  const LevelSet set = make_level_set(pieces, voxel, cores);
  std::vector<openvdb::Vec3s> points;
  std::vector<openvdb::Vec3I> triangles;
  std::vector<openvdb::Vec4I> quads;
  openvdb::tools::volumeToMesh(*set.distance, points, triangles, quads, 0.0, adaptivity);
  for (const openvdb::Vec3s& v : points) out.points.insert(out.points.end(), {v.x(), v.y(), v.z()});
  // Each point's nearest piece, in runs of points shared among the threads, each
  // with an accessor of its own (an accessor caches nodes: it is not to be shared).
  constexpr size_t kPointsPerRun = 65536;
  out.nearest.resize(points.size());
  const size_t runs = (points.size() + kPointsPerRun - 1) / kPointsPerRun;
  TaskGroup group(TaskGroup::Plan{.slots = runs + 1, .caller_runs = true},
                  TaskGroup::Tasks{.run =
                                       [&](size_t slot, int) {
                                         auto nearest = set.nearest->getConstAccessor();
                                         const size_t end =
                                             std::min(points.size(), (slot + 1) * kPointsPerRun);
                                         for (size_t i = slot * kPointsPerRun; i < end; ++i) {
                                           const openvdb::Vec3s& v = points[i];
                                           out.nearest[i] = nearest_piece(
                                               pieces, nearest, voxel,
                                               Vector3{v.x(), v.y(), v.z()});
                                         }
                                         return true;
                                       },
                                   .retire = [](size_t, int) {}});
  if (runs > 1) group.start_threads(std::min<int>(cores, int(runs)) - 1);
  for (size_t k = 0; k < runs; ++k) group.submit();
  group.finish();
  put_triangles(points, triangles, quads, out.triangles);
  fill_voids(out);
}

// The standard stream OpenVDB writes to, passing its bytes on.
class ByteBuffer final : public std::streambuf {
 public:
  ByteBuffer(ByteWriter write, void* to) : write_(write), to_(to) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    write_(to_, &byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    write_(to_, s, static_cast<size_t>(n));
    return n;
  }

 private:
  ByteWriter write_;
  void* to_;
};

uint64_t write_vdb(const std::vector<SolidPiece>& pieces, double voxel, int cores,
                   ByteWriter write, void* to) {
  openvdb::initialize();
  tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  openvdb::FloatGrid::Ptr grid =
      pieces.empty() ? openvdb::createLevelSet<openvdb::FloatGrid>(voxel, kHalfWidth)
                     : make_level_set(pieces, voxel, cores).distance;
  grid->setName("surface");
  grid->insertMeta("creator", openvdb::StringMetadata("zerb"));
  ByteBuffer buffer(write, to);
  std::ostream stream(&buffer);
  openvdb::io::Stream(stream).write(openvdb::GridCPtrVec{grid});
  return grid->activeVoxelCount();
}

constexpr LevelSetCalls kCalls = {.version = kLevelSetVersion, .mesh = mesh, .write_vdb = write_vdb};

}  // namespace

}  // namespace zerb

extern "C" const zerb::LevelSetCalls* zerb_level_set_calls() { return &zerb::kCalls; }
