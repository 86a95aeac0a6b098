// The level-set module: every sphere and hull written into a narrow-band OpenVDB
// level set (union = min in the band), meshed by volumeToMesh tile by tile, or
// written as a file. Built as a module of its own, loaded by level_set_module.cc.
#include "solid/level_set.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <unordered_map>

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
constexpr int kLeafWidth = 8;  // voxels across an OpenVDB leaf node

openvdb::Coord voxel_at(double x, double y, double z, double h, bool up) {
  const auto index = [&](double v) {
    return static_cast<int>(up ? std::ceil(v / h) : std::floor(v / h));
  };
  return openvdb::Coord(index(x), index(y), index(z));
}

// The voxels a piece's band may reach: its box grown by the band.
openvdb::CoordBBox padded_voxels(const SolidPiece& piece, double h, double band) {
  Vector3 low, high;
  piece_bounds(piece, low, high);
  return {voxel_at(low.x - band, low.y - band, low.z - band, h, false),
          voxel_at(high.x + band, high.y + band, high.z + band, h, true)};
}

// The boxes of voxels a piece's band reaches, along its axis, so that a long
// slanted hull does not stand for the whole box it lies in: the hull is the union of
// the spheres between its ends, so each box holds a stretch of it, inside and all.
template <typename Take>
void stretch_boxes(const SolidPiece& piece, double h, double band, Take&& take) {
  const double reach = std::max({piece.ra, piece.rb, h}) + band;
  const int stretches = std::max(1, static_cast<int>(std::ceil(piece.length / reach)));
  for (int k = 0; k < stretches; ++k) {
    const double t0 = double(k) / stretches, t1 = double(k + 1) / stretches;
    SolidPiece part = piece;
    part.a = piece.a + t0 * (piece.b - piece.a);
    part.b = piece.a + t1 * (piece.b - piece.a);
    part.ra = piece.ra + t0 * (piece.rb - piece.ra);
    part.rb = piece.ra + t1 * (piece.rb - piece.ra);
    take(padded_voxels(part, h, band));
  }
}

// The voxels of the band about a piece (and inside it), those within `within`, in
// blocks of a leaf's width: `block` is told each block's origin and the distance at
// its middle, and says whether its voxels are to be visited one by one. No voxel of
// a block lies farther than kBlockReach from its middle (the distance changes no
// faster than the point), so a block may be known wholly outside the band, or
// wholly deep inside, from that one distance.
constexpr double kBlockReach = 6.1;  // voxels; half a block's diagonal is 3.5 * sqrt(3)

template <typename Block, typename Visit>
void visit_near(const SolidPiece& piece, double h, double band, const openvdb::CoordBBox& within,
                Block&& block, Visit&& visit) {
  const double middle = (kLeafWidth - 1) / 2.0;
  stretch_boxes(piece, h, band, [&](const openvdb::CoordBBox& box) {
    const openvdb::Coord from = openvdb::Coord::maxComponent(box.min(), within.min());
    const openvdb::Coord to = openvdb::Coord::minComponent(box.max(), within.max());
    if (from.x() > to.x() || from.y() > to.y() || from.z() > to.z()) return;
    const int leaf = ~(kLeafWidth - 1);
    for (int bi = from.x() & leaf; bi <= to.x(); bi += kLeafWidth) {
      for (int bj = from.y() & leaf; bj <= to.y(); bj += kLeafWidth) {
        for (int bl = from.z() & leaf; bl <= to.z(); bl += kLeafWidth) {
          const Vector3 centre{(bi + middle) * h, (bj + middle) * h, (bl + middle) * h};
          if (!block(openvdb::Coord(bi, bj, bl), piece_distance(piece, centre).distance)) continue;
          const int i_to = std::min(to.x(), bi + kLeafWidth - 1);
          const int j_to = std::min(to.y(), bj + kLeafWidth - 1);
          const int l_to = std::min(to.z(), bl + kLeafWidth - 1);
          for (int i = std::max(from.x(), bi); i <= i_to; ++i) {
            for (int j = std::max(from.y(), bj); j <= j_to; ++j) {
              for (int l = std::max(from.z(), bl); l <= l_to; ++l) {
                visit(openvdb::Coord(i, j, l),
                      piece_distance(piece, Vector3{i * h, j * h, l * h}).distance);
              }
            }
          }
        }
      }
    }
  });
}

// The level set of the union, and for each voxel of its band the piece nearest.
struct LevelSet {
  openvdb::FloatGrid::Ptr distance;
  openvdb::Int32Grid::Ptr nearest;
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

// What lies deep inside a piece, off the band: left to the flood fill of the signs
// where the band is closed, or marked inside itself where it is cut open at a box.
enum class Deep { kFloodFilled, kMarked };

// The band within `box`: each voxel takes the least distance of the pieces that
// reach it, the first such piece on a tie, so the voxel's value is the same
// whatever box it is made in, given the pieces reaching it in their order.
void fill_band(const std::vector<SolidPiece>& pieces, const std::vector<uint32_t>& reaching,
               double h, const openvdb::CoordBBox& box, Deep deep, LevelSet& set) {
  const double band = kHalfWidth * h;
  auto d = set.distance->getAccessor();
  auto n = set.nearest->getAccessor();
  // A voxel on or near the surface puts the surface's crossings of its edges near it,
  // so that the points of the cells around it crowd together and their triangles have
  // next to no area: each such value is moved away from 0 on its own side, so that
  // every crossing stands a tenth of an edge or more from the voxels. Signs do not
  // change, so neither does the mesh's topology; the surface moves by a fifth of a
  // voxel at most, outward as inward (more would swell a capsule along the grid's
  // axes by over 1.5 %).
  const double on_surface = 0.2 * h;
  const double reach = kBlockReach * h;
  // The band of each piece, the least distance kept...
  for (const uint32_t p : reaching) {
    visit_near(
        pieces[p], h, band, box,
        [&](const openvdb::Coord&, double middle) { return std::abs(middle) < band + reach; },
        [&](const openvdb::Coord& ijk, double v) {
          if (std::abs(v) < on_surface) v = v < 0 ? -on_surface : on_surface;
          if (std::abs(v) >= band || !(v < d.getValue(ijk))) return;
          d.setValue(ijk, static_cast<float>(v));
          n.setValue(ijk, static_cast<int32_t>(p));
        });
  }
  // ...then what lies deep inside another piece leaves the band: that surface is
  // within the union. A block wholly deep is one inactive tile where the inside is
  // marked, else its voxels in the band go off.
  const float deep_value = static_cast<float>(-band);
  const auto off = [&](const openvdb::Coord& ijk, double v) {
    if (v > -band) return;
    if (deep == Deep::kMarked || d.isValueOn(ijk)) d.setValueOff(ijk, deep_value);
  };
  for (const uint32_t p : reaching) {
    visit_near(
        pieces[p], h, band, box,
        [&](const openvdb::Coord& origin, double middle) {
          if (middle > -band + reach) return false;  // no voxel deep
          if (middle > -band - reach) return true;
          if (deep == Deep::kMarked) {
            // The tile may replace a leaf the accessor holds: it lets go of it.
            d.clear();
            set.distance->tree().addTile(1, origin, deep_value, false);
          } else if (auto* leaf = d.probeLeaf(origin)) {
            for (openvdb::Index i = 0; i < leaf->SIZE; ++i) {
              if (leaf->isValueOn(i)) leaf->setValueOff(i, deep_value);
            }
          }
          return false;
        },
        off);
  }
}

// ---- The one level set of a --vdb file, made in slabs along x.

// The voxels of x number in [from, to), a multiple of a leaf's width apart so that
// no leaf node lies in two slabs, with the pieces that reach into them in their order.
struct Slab {
  int from = INT_MIN, to = INT_MAX;
  std::vector<uint32_t> pieces;
  LevelSet set;
};

// Slabs of about as many pieces each, enough of them for `cores` to share.
std::vector<Slab> cut_slabs(const std::vector<SolidPiece>& pieces, double h, int cores) {
  constexpr size_t kSlabsPerCore = 4;     // so that a slab slower than the rest waits less
  constexpr size_t kLeastPiecesPerSlab = 64;
  const double band = kHalfWidth * h;
  std::vector<int> from(pieces.size()), to(pieces.size()), middle(pieces.size());
  for (size_t p = 0; p < pieces.size(); ++p) {
    const openvdb::CoordBBox box = padded_voxels(pieces[p], h, band);
    from[p] = box.min().x();
    to[p] = box.max().x();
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

// The level set of the union: made in slabs on up to `cores` threads, the same
// whatever their number.
openvdb::FloatGrid::Ptr make_level_set(const std::vector<SolidPiece>& pieces, double h,
                                       int cores) {
  LevelSet set = empty_level_set(h);
  std::vector<Slab> slabs = cut_slabs(pieces, h, cores);
  const auto fill = [&](size_t slot, int) {
    Slab& slab = slabs[slot];
    slab.set = empty_level_set(h);
    const openvdb::CoordBBox box(openvdb::Coord(slab.from, INT_MIN / 2, INT_MIN / 2),
                                 openvdb::Coord(slab.to - 1, INT_MAX / 2, INT_MAX / 2));
    fill_band(pieces, slab.pieces, h, box, Deep::kFloodFilled, slab.set);
    return true;
  };
  // The slabs share no leaf: their nodes are moved over.
  const auto merge = [&](size_t slot, int) {
    Slab& slab = slabs[slot];
    set.distance->tree().merge(slab.set.distance->tree(), openvdb::MERGE_NODES);
    slab = Slab{};
  };
  TaskGroup group(TaskGroup::Plan{.slots = slabs.size() + 1, .caller_runs = true},
                  TaskGroup::Tasks{.run = fill, .retire = merge});
  if (slabs.size() > 1) group.start_threads(std::min<int>(cores, int(slabs.size())) - 1);
  for (size_t k = 0; k < slabs.size(); ++k) group.submit();
  group.finish();
  // Nodes left with no voxel in the band go back to the background, so that the
  // band alone gives the signs of everything off it.
  openvdb::tools::pruneInactive(set.distance->tree());
  openvdb::tools::signedFloodFill(set.distance->tree());
  openvdb::tools::pruneLevelSet(set.distance->tree());
  return set.distance;
}

// ---- The mesh, tile by tile.
//
// The space is cut into cubes of T voxels, a tile each where some piece's band
// reaches. A tile's level set is made over its own box grown by a halo of kHalo
// voxels, from the pieces whose band reaches that, so that each voxel there has the
// value it has in every other tile holding it. The tile keeps the polygons of the
// sign changes whose lower voxel lies in its own box; a polygon's point is made from
// the values of its cell alone, so the points of the cells on a seam come out the
// same, bit for bit, from both sides, and are written once.

constexpr int kHalo = 8;
// The widest void (a pocket of outside enclosed where pieces meet) that is filled:
// one that a tile sees whole wherever it owns a polygon of its wall or next to it.
constexpr int kWidestVoid = kHalo - 4;

using TileKey = std::array<int, 3>;

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

TileKey tile_of(const openvdb::Coord& ijk, int t) {
  return {floor_div(ijk.x(), t), floor_div(ijk.y(), t), floor_div(ijk.z(), t)};
}

// A point's position, by its bits: the same point from either side of a seam.
struct PointKey {
  uint32_t bits[3];
  bool operator==(const PointKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};
struct PointKeyHash {
  size_t operator()(const PointKey& k) const {
    uint64_t h = k.bits[0] * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + k.bits[1] * 0xBF58476D1CE4E5B9ull;
    h ^= (h >> 31) + k.bits[2] * 0x94D049BB133111EBull;
    return size_t(h ^ (h >> 32));
  }
};

PointKey key_of(const openvdb::Vec3s& p) {
  PointKey k;
  std::memcpy(k.bits, p.asPointer(), sizeof k.bits);
  return k;
}

// A tile: its input, then its part of the surface, numbered within the tile.
struct Tile {
  TileKey key{};
  std::vector<uint32_t> pieces;
  std::vector<SolidVertex> vertices;
  std::vector<PointKey> point_keys;   // of each vertex
  std::vector<TileKey> last_users;    // of each vertex: the last tile that may share it,
                                      // or {INT_MIN...} for one only this tile holds
  std::vector<uint32_t> triangles;
};

constexpr TileKey kNotShared = {INT_MIN, INT_MIN, INT_MIN};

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

// The voids of a tile's box filled: each connected set (through faces) of outside
// voxels of the band that reaches no voxel off the band, nor the box's outer layer,
// and spans at most kWidestVoid voxels along every axis. Each voxel is looked at
// once: a set that meets one seen before is open as that one was.
void fill_voids(openvdb::FloatGrid& distance, const openvdb::CoordBBox& box, float deep) {
  openvdb::Int32Tree seen(0);  // the number of the set each voxel was found in
  auto d = distance.getAccessor();
  openvdb::tree::ValueAccessor<openvdb::Int32Tree> s(seen);
  int32_t sets = 0;
  std::vector<openvdb::Coord> found, queue;
  std::vector<openvdb::Coord> seeds;
  for (auto it = distance.tree().cbeginValueOn(); it; ++it) {
    if (*it > 0) seeds.push_back(it.getCoord());
  }
  const openvdb::CoordBBox inner(box.min().offsetBy(1), box.max().offsetBy(-1));
  for (const openvdb::Coord& seed : seeds) {
    if (s.getValue(seed) != 0) continue;
    const int32_t set = ++sets;
    found.clear();
    queue.assign(1, seed);
    s.setValue(seed, set);
    openvdb::CoordBBox span(seed, seed);
    bool open = false;
    while (!queue.empty() && !open) {
      const openvdb::Coord at = queue.back();
      queue.pop_back();
      found.push_back(at);
      span.expand(at);
      const openvdb::Coord extent = span.dim();
      if (!inner.isInside(at) || extent.x() > kWidestVoid || extent.y() > kWidestVoid ||
          extent.z() > kWidestVoid) {
        open = true;
        break;
      }
      for (int k = 0; k < 6; ++k) {
        openvdb::Coord next = at;
        next[k / 2] += k % 2 ? 1 : -1;
        float v;
        const bool on = d.probeValue(next, v);
        if (!(v > 0)) continue;  // inside
        const int32_t in = s.getValue(next);
        if (in == set) continue;
        if (!on || in != 0) {
          open = true;
          break;
        }
        s.setValue(next, set);
        queue.push_back(next);
      }
    }
    if (open) continue;
    for (const openvdb::Coord& at : found) d.setValueOff(at, deep);
  }
}

// The voxels where volumeToMesh may not merge cells: those within two of a plane
// between tiles, the same in every tile, so that every cell a polygon near a seam
// may use is meshed alike from both sides, and merging leaves the rest as it would.
openvdb::BoolTree::Ptr seam_mask(const openvdb::CoordBBox& padded, int t) {
  auto mask = std::make_shared<openvdb::BoolTree>(false);
  const auto near_seam = [t](int v) {
    const int m = ((v % t) + t) % t;
    return m <= 1 || m >= t - 2;
  };
  const openvdb::Coord from = padded.min().offsetBy(-kLeafWidth);
  const openvdb::Coord to = padded.max().offsetBy(kLeafWidth);
  for (int i = from.x(); i <= to.x(); i += kLeafWidth) {
    for (int j = from.y(); j <= to.y(); j += kLeafWidth) {
      for (int k = from.z(); k <= to.z(); k += kLeafWidth) {
        const openvdb::Coord origin(i, j, k);
        bool touches = false;
        for (int a = 0; a < 3; ++a) {
          touches |= near_seam(origin[a]) || near_seam(origin[a] + kLeafWidth - 1);
        }
        if (!touches) continue;
        openvdb::BoolTree::LeafNodeType* leaf = mask->touchLeaf(origin);
        for (auto v = leaf->beginValueAll(); v; ++v) {
          const openvdb::Coord c = v.getCoord();
          if (near_seam(c.x()) || near_seam(c.y()) || near_seam(c.z())) v.setValueOn(true);
        }
      }
    }
  }
  return mask;
}

// A tile's part of the surface: its level set over its box and halo, its voids
// filled, meshed, and of the polygons those it owns, wound outward, each quad cut
// along the diagonal that leaves its thinner half the larger.
void mesh_tile(const std::vector<SolidPiece>& pieces, const SolidPlan& plan, Tile& tile) {
  const double h = plan.voxel;
  const int t = plan.tile_voxels;
  const openvdb::Coord lo(tile.key[0] * t, tile.key[1] * t, tile.key[2] * t);
  const openvdb::CoordBBox own(lo, lo.offsetBy(t - 1));
  const openvdb::CoordBBox padded(own.min().offsetBy(-kHalo), own.max().offsetBy(kHalo));
  LevelSet set = empty_level_set(h);
  fill_band(pieces, tile.pieces, h, padded, Deep::kMarked, set);
  const float deep = static_cast<float>(-kHalfWidth * h);
  fill_voids(*set.distance, padded, deep);
  openvdb::tools::pruneLevelSet(set.distance->tree());

  openvdb::tools::VolumeToMesh mesher(0.0, plan.adaptivity, false);
  if (plan.adaptivity > 0) mesher.setAdaptivityMask(seam_mask(padded, t));
  mesher(*set.distance);
  const openvdb::Vec3s* points = mesher.pointList().get();
  const size_t point_count = mesher.pointListSize();

  // Each point's cell; a polygon is owned by the tile that holds the greatest of
  // its points' cells along each axis, the lower voxel of the edge it crosses.
  std::vector<openvdb::Coord> cell(point_count);
  for (size_t i = 0; i < point_count; ++i) {
    const openvdb::Vec3s& p = points[i];
    cell[i] = voxel_at(p.x(), p.y(), p.z(), h, false);
  }
  const auto owned = [&](const auto& polygon, int corners) {
    openvdb::Coord top = cell[polygon[0]];
    for (int c = 1; c < corners; ++c) top.maxComponent(cell[polygon[c]]);
    return own.isInside(top);
  };
  std::vector<uint32_t> local(point_count, UINT32_MAX);
  const auto number = [&](uint32_t p) {
    if (local[p] == UINT32_MAX) {
      local[p] = static_cast<uint32_t>(tile.point_keys.size());
      tile.point_keys.push_back(key_of(points[p]));
    }
    return local[p];
  };
  std::vector<uint32_t> polygon_points;  // the kept polygons' points, by the mesher's numbers
  const auto put = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (a == b || b == c || c == a) return;
    polygon_points.insert(polygon_points.end(), {a, c, b});  // OpenVDB winds them inward
  };
  for (size_t n = 0; n < mesher.polygonPoolListSize(); ++n) {
    const openvdb::tools::PolygonPool& pool = mesher.polygonPoolList()[n];
    for (size_t i = 0; i < pool.numTriangles(); ++i) {
      const openvdb::Vec3I& tri = pool.triangle(i);
      if (owned(tri, 3)) put(tri[0], tri[1], tri[2]);
    }
    for (size_t i = 0; i < pool.numQuads(); ++i) {
      const openvdb::Vec4I& q = pool.quad(i);
      if (!owned(q, 4)) continue;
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
  // The points in the order the triangles first name them.
  tile.triangles.reserve(polygon_points.size());
  std::vector<uint32_t> order;
  for (const uint32_t p : polygon_points) {
    const bool first = local[p] == UINT32_MAX;
    tile.triangles.push_back(number(p));
    if (first) order.push_back(p);
  }
  auto nearest = set.nearest->getConstAccessor();
  tile.vertices.reserve(order.size());
  tile.last_users.reserve(order.size());
  for (const uint32_t p : order) {
    const Vector3 at{points[p].x(), points[p].y(), points[p].z()};
    const SolidPiece& piece = pieces[size_t(nearest_piece(pieces, nearest, h, at))];
    const PieceDistance d = piece_distance(piece, at);
    tile.vertices.push_back({.point = at, .normal = d.gradient,
                             .paint = d.nearer_b ? piece.paint_b : piece.paint_a});
    // A cell within two of the box's faces may be shared (one is the polygons'
    // reach, one more for a point rounded into the next cell); the last tile that
    // may share it is the one holding the cell two beyond.
    const openvdb::Coord& c = cell[p];
    bool shared = false;
    for (int k = 0; k < 3; ++k) shared |= c[k] <= own.min()[k] || c[k] >= own.max()[k] - 1;
    tile.last_users.push_back(shared ? tile_of(c.offsetBy(2), t) : kNotShared);
  }
}

// The tiles some piece's band reaches, in order, each with those pieces in theirs.
std::map<TileKey, std::vector<uint32_t>> bin_pieces(const std::vector<SolidPiece>& pieces,
                                                    double h, int t) {
  const double band = kHalfWidth * h;
  std::map<TileKey, std::vector<uint32_t>> tiles;
  for (size_t p = 0; p < pieces.size(); ++p) {
    // The tiles whose box with its halo holds voxels of a stretch of the piece; the
    // piece once each, its stretches coming one after another.
    stretch_boxes(pieces[p], h, band, [&](const openvdb::CoordBBox& box) {
      const TileKey from = tile_of(box.min().offsetBy(-kHalo), t);
      const TileKey to = tile_of(box.max().offsetBy(kHalo), t);
      for (int i = from[0]; i <= to[0]; ++i) {
        for (int j = from[1]; j <= to[1]; ++j) {
          for (int k = from[2]; k <= to[2]; ++k) {
            std::vector<uint32_t>& in = tiles[{i, j, k}];
            if (in.empty() || in.back() != p) in.push_back(static_cast<uint32_t>(p));
          }
        }
      }
    });
  }
  return tiles;
}

// The vertices and triangles of the tiles as they retire, in order: a shared point
// is numbered by the first tile that writes it and looked up by those after, then
// forgotten once the last tile that may share it has retired.
class Stitcher {
 public:
  explicit Stitcher(const SolidWriter& out) : out_(out) {}

  void take(Tile& tile) {
    if (out_.corners_each) {
      for (size_t i = 0; i < tile.triangles.size(); i += 3) {
        for (int c = 0; c < 3; ++c) out_.vertex(out_.to, tile.vertices[tile.triangles[i + c]]);
        out_.triangle(out_.to, written_, written_ + 1, written_ + 2);
        written_ += 3;
      }
    } else {
      number_.resize(tile.vertices.size());
      for (size_t v = 0; v < tile.vertices.size(); ++v) {
        if (tile.last_users[v] != kNotShared) {
          const auto [at, added] = shared_.try_emplace(tile.point_keys[v], written_);
          number_[v] = at->second;
          if (!added) continue;
          forget_[tile.last_users[v]].push_back(tile.point_keys[v]);
        } else {
          number_[v] = written_;
        }
        out_.vertex(out_.to, tile.vertices[v]);
        ++written_;
      }
      for (size_t i = 0; i < tile.triangles.size(); i += 3) {
        out_.triangle(out_.to, number_[tile.triangles[i]], number_[tile.triangles[i + 1]],
                      number_[tile.triangles[i + 2]]);
      }
    }
    triangles_ += tile.triangles.size() / 3;
    // No tile after this one shares what this or any before was the last to share.
    while (!forget_.empty() && forget_.begin()->first <= tile.key) {
      for (const PointKey& k : forget_.begin()->second) shared_.erase(k);
      forget_.erase(forget_.begin());
    }
  }

  uint64_t triangles() const { return triangles_; }

 private:
  const SolidWriter& out_;
  uint64_t written_ = 0;
  uint64_t triangles_ = 0;
  std::vector<uint64_t> number_;
  std::unordered_map<PointKey, uint64_t, PointKeyHash> shared_;
  std::map<TileKey, std::vector<PointKey>> forget_;
};

uint64_t mesh(const std::vector<SolidPiece>& pieces, const SolidPlan& plan,
              const SolidWriter& out) {
  // OpenVDB's tools on the calling thread alone: no thread of theirs beside the
  // program's own, whose signals are blocked; the tiles are shared among the task
  // group's threads.
  tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  std::map<TileKey, std::vector<uint32_t>> bins = bin_pieces(pieces, plan.voxel, plan.tile_voxels);
  // Two tiles a thread in flight, so that none waits long for its turn, but no more
  // than kMostTilesInFlight whatever the cores: each thread keeps the memory of the
  // largest tile it made (some 60 MB in tiles of 96 on a dense walk).
  constexpr int kMostTilesInFlight = 32;
  const int cores = std::clamp(plan.cores, 1, kMostTilesInFlight / 2);
  std::vector<Tile> slots(size_t(cores) * 2 + 1);
  Stitcher stitcher(out);
  TaskGroup group(TaskGroup::Plan{.slots = slots.size(), .caller_runs = true},
                  TaskGroup::Tasks{.run =
                                       [&](size_t slot, int) {
                                         mesh_tile(pieces, plan, slots[slot]);
                                         return true;
                                       },
                                   .retire =
                                       [&](size_t slot, int) {
                                         stitcher.take(slots[slot]);
                                         slots[slot] = Tile{};
                                       }});
  if (cores > 1 && bins.size() > 1) group.start_threads(std::min<int>(cores, int(bins.size())) - 1);
  for (auto it = bins.begin(); it != bins.end(); it = bins.erase(it)) {
    Tile& tile = slots[group.filling()];
    tile.key = it->first;
    tile.pieces = std::move(it->second);
    group.submit();
  }
  group.finish();
  return stitcher.triangles();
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
                     : make_level_set(pieces, voxel, cores);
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
