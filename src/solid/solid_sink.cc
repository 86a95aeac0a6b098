// The solid's sinks: every sphere and hull written into a narrow-band level set
// (union = min), which OpenVDB meshes or writes as it is.
#include "solid/solid_sink.h"

#include <cmath>
#include <cstdio>
#include <streambuf>
#include <vector>

#include "common/diagnostics.h"
#include "solid/solid_pieces.h"

#ifdef ZERB_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/io/Stream.h>
#include <openvdb/tools/Prune.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#endif

namespace zerb {

std::string solid_missing_message(std::string_view option) {
  return "ZERB ERR: " + std::string(option) +
         " needs OpenVDB, which this zerb was built without: install libopenvdb-dev "
         "and libboost-iostreams-dev (on Debian) and build zerb again";
}

#ifndef ZERB_HAVE_OPENVDB

bool solid_built_in() { return false; }

// The options refuse --solid and --vdb before a sink is made.
std::unique_ptr<ShapeSink> make_solid_sink(const RunSettings&, const RunReport&,
                                           std::unique_ptr<MeshFormat>) {
  throw MeshTooLarge(solid_missing_message("--solid").substr(10));
}
std::unique_ptr<ShapeSink> make_vdb_sink(const RunSettings&, const RunReport&, OutStream&) {
  throw MeshTooLarge(solid_missing_message("--vdb").substr(10));
}

#else

bool solid_built_in() { return true; }

namespace {

// The level set's half width, in voxels: OpenVDB's own, which its tools expect.
constexpr double kHalfWidth = 3.0;
// The memory a level set may take, and what a voxel of its band takes with the
// nearest piece's number and the nodes around it.
constexpr double kBudgetBytes = 1024.0 * 1024 * 1024;
constexpr double kBytesPerVoxel = 24.0;
// The thinnest drawn part spans this many voxels across its radius.
constexpr double kVoxelsPerRadius = 4.0;

std::string number_words(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The voxels of the band about a piece, visited in boxes along its axis so that a
// long slanted hull does not visit the whole box it lies in: the hull is the union
// of the spheres between its ends, so each box holds a stretch of it.
template <typename Visit>
void visit_near(const SolidPiece& piece, double h, double band, Visit&& visit) {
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
    const openvdb::Coord from(static_cast<int>(std::floor((low.x - band) / h)),
                              static_cast<int>(std::floor((low.y - band) / h)),
                              static_cast<int>(std::floor((low.z - band) / h)));
    const openvdb::Coord to(static_cast<int>(std::ceil((high.x + band) / h)),
                            static_cast<int>(std::ceil((high.y + band) / h)),
                            static_cast<int>(std::ceil((high.z + band) / h)));
    for (int i = from.x(); i <= to.x(); ++i) {
      for (int j = from.y(); j <= to.y(); ++j) {
        for (int l = from.z(); l <= to.z(); ++l) {
          const openvdb::Coord ijk(i, j, l);
          visit(ijk, piece_distance(piece, Vector3{i * h, j * h, l * h}).distance);
        }
      }
    }
  }
}

// The level set of the union, and for each voxel of its band the piece nearest.
struct LevelSet {
  openvdb::FloatGrid::Ptr distance;
  openvdb::Int32Grid::Ptr nearest;
  double voxel = 0;
};

LevelSet make_level_set(const std::vector<SolidPiece>& pieces, double h) {
  const double band = kHalfWidth * h;
  LevelSet set{.distance = openvdb::FloatGrid::create(static_cast<float>(band)),
               .nearest = openvdb::Int32Grid::create(-1),
               .voxel = h};
  set.distance->setTransform(openvdb::math::Transform::createLinearTransform(h));
  set.nearest->setTransform(set.distance->transform().copy());
  set.distance->setGridClass(openvdb::GRID_LEVEL_SET);
  set.distance->setName("surface");
  auto d = set.distance->getAccessor();
  auto n = set.nearest->getAccessor();
  // The band of each piece, the least distance kept...
  for (size_t p = 0; p < pieces.size(); ++p) {
    visit_near(pieces[p], h, band, [&](const openvdb::Coord& ijk, double v) {
      if (std::abs(v) >= band || !(v < d.getValue(ijk))) return;
      d.setValue(ijk, static_cast<float>(v));
      n.setValue(ijk, static_cast<int32_t>(p));
    });
  }
  // ...then what lies deep inside another piece leaves the band: its surface is
  // within the union.
  for (const SolidPiece& piece : pieces) {
    visit_near(piece, h, band, [&](const openvdb::Coord& ijk, double v) {
      if (v <= -band && d.isValueOn(ijk)) d.setValueOff(ijk, static_cast<float>(-band));
    });
  }
  openvdb::tools::signedFloodFill(set.distance->tree());
  openvdb::tools::pruneLevelSet(set.distance->tree());
  return set;
}

// Twice the area of a triangle.
double twice_area(const openvdb::Vec3s& a, const openvdb::Vec3s& b, const openvdb::Vec3s& c) {
  return (b - a).cross(c - a).length();
}

// The shapes kept as pieces until the end, where the level set is made of them.
class PieceSink : public ShapeSink {
 public:
  PieceSink(const RunSettings& s, const RunReport& report) : s_(s), report_(report) {}

  void begin(const DotPoint& first, bool /*has_breaks*/) override { sphere(first); }

  void sphere(const DotPoint& d) override {
    note_radius(d.radius);
    if (d.radius > 0) pieces_.push_back(sphere_piece(d, paint(d)));
  }

  void step(const DotPoint& prev, const DotPoint& cur, StepPlace /*place*/) override {
    if (auto hull = hull_piece(prev, paint(prev), cur, paint(cur))) pieces_.push_back(*hull);
  }

  void group_break(const SceneExtents&, const DotPoint&) override {}

 protected:
  // The voxel size: --voxel's, or one that spans the thinnest radius by several
  // voxels, made coarser where the band would take more than the memory allowed.
  double choose_voxel() const {
    double area = 0;
    for (const SolidPiece& p : pieces_) {
      area += p.length == 0 ? 4 * M_PI * p.ra * p.ra
                            : M_PI * (p.ra + p.rb) * (p.length + std::abs(p.ra - p.rb));
    }
    const double band_voxels_per_area = 2 * kHalfWidth;
    const double coarsest = std::sqrt(area * band_voxels_per_area * kBytesPerVoxel / kBudgetBytes);
    if (s_.voxel > 0) {
      if (s_.voxel < coarsest) {
        throw MeshTooLarge("the level set at --voxel " + number_words(s_.voxel) +
                           " would take more than the " +
                           number_words(kBudgetBytes / (1024 * 1024)) +
                           " MB allowed: give a --voxel of at least " + number_words(coarsest));
      }
      return s_.voxel;
    }
    return std::max(thinnest_ / kVoxelsPerRadius, coarsest);
  }

  // Dots thinner than a voxel may vanish or come apart: said once, with the way out.
  void warn_thin(double h) const {
    if (thin_dots(h) == 0) return;
    diagnose(report_, "warning: " + std::to_string(thin_dots(h)) +
                          " dots have a radius below the voxel size " + number_words(h) +
                          ": those parts may vanish or come apart; --min-radius " +
                          number_words(h) + " or a smaller --voxel keeps them");
  }

  const RunSettings& s_;
  const RunReport& report_;
  std::vector<SolidPiece> pieces_;

 private:
  uint32_t paint(const DotPoint& d) const {
    return s_.color == ColorMode::kNone ? 0u : paint_of(d.color);
  }

  void note_radius(double r) {
    if (r > 0) thinnest_ = std::min(thinnest_, r);
    radii_.push_back(static_cast<float>(r));
  }

  uint64_t thin_dots(double h) const {
    uint64_t n = 0;
    for (float r : radii_) n += r < h;
    return n;
  }

  double thinnest_ = HUGE_VAL;
  std::vector<float> radii_;
};

class SolidSink final : public PieceSink {
 public:
  SolidSink(const RunSettings& s, const RunReport& report, std::unique_ptr<MeshFormat> format)
      : PieceSink(s, report), format_(std::move(format)) {}

  Collapse end(const SceneExtents& /*group*/, const SceneExtents& scene,
               bool /*has_breaks*/) override {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    LevelSet set;
    if (!pieces_.empty()) {
      // OpenVDB's tools on the pass's thread alone: no thread of theirs outside
      // the program's own, whose signals are blocked.
      tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
      set = make_level_set(pieces_, choose_voxel());
      openvdb::tools::volumeToMesh(*set.distance, points, triangles, quads, 0.0, s_.adaptivity);
    }
    format_->begin();
    write_vertices(set, points);
    const uint64_t count = write_triangles(points, triangles, quads);
    format_->end(scene);
    if (set.voxel > 0) {
      diagnose(report_, "solid: voxel size " + number_words(set.voxel) + ", " +
                            std::to_string(count) + " triangles");
      warn_thin(set.voxel);
    }
    return {};
  }

 private:
  // Each vertex with the normal and paint of the piece nearest it.
  void write_vertices(const LevelSet& set, const std::vector<openvdb::Vec3s>& points) {
    if (points.empty()) return;
    auto nearest = set.nearest->getConstAccessor();
    for (const openvdb::Vec3s& v : points) {
      const Vector3 p{v.x(), v.y(), v.z()};
      const int32_t at = nearest_piece(nearest, set.voxel, p);
      const PieceDistance d = piece_distance(pieces_[at], p);
      const SolidPiece& piece = pieces_[at];
      format_->vertex(p, d.gradient, d.nearer_b ? piece.paint_b : piece.paint_a);
    }
  }

  // Of the pieces nearest the corners of the vertex's voxel, the one nearest it.
  int32_t nearest_piece(openvdb::Int32Grid::ConstAccessor& nearest, double h,
                        const Vector3& p) const {
    const openvdb::Coord base(static_cast<int>(std::floor(p.x / h)),
                              static_cast<int>(std::floor(p.y / h)),
                              static_cast<int>(std::floor(p.z / h)));
    int32_t best = 0;
    double best_distance = HUGE_VAL;
    for (int corner = 0; corner < 8; ++corner) {
      const openvdb::Coord ijk = base.offsetBy(corner & 1, (corner >> 1) & 1, corner >> 2);
      const int32_t at = nearest.getValue(ijk);
      if (at < 0) continue;
      const double d = std::abs(piece_distance(pieces_[at], p).distance);
      if (d < best_distance) best = at, best_distance = d;
    }
    return best;
  }

  // The triangles wound outward, each quad cut along the diagonal that leaves its
  // thinner half the larger, a quad of three corners a triangle; returns the count.
  uint64_t write_triangles(const std::vector<openvdb::Vec3s>& points,
                           const std::vector<openvdb::Vec3I>& triangles,
                           const std::vector<openvdb::Vec4I>& quads) {
    uint64_t count = 0;
    const auto put = [&](uint32_t a, uint32_t b, uint32_t c) {
      if (a == b || b == c || c == a) return;
      format_->triangle(a, c, b);  // OpenVDB winds them inward
      ++count;
    };
    for (const openvdb::Vec3I& t : triangles) put(t[0], t[1], t[2]);
    for (const openvdb::Vec4I& q : quads) {
      const auto& a = points[q[0]], &b = points[q[1]], &c = points[q[2]], &d = points[q[3]];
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
    return count;
  }

  const std::unique_ptr<MeshFormat> format_;
};

// The standard stream OpenVDB writes to, passing its bytes on to the scene's.
class OutStreamBuffer final : public std::streambuf {
 public:
  explicit OutStreamBuffer(OutStream& out) : out_(out) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    out_.write(std::string_view(&byte, 1));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    out_.write(std::string_view(s, static_cast<size_t>(n)));
    return n;
  }

 private:
  OutStream& out_;
};

class VdbSink final : public PieceSink {
 public:
  VdbSink(const RunSettings& s, const RunReport& report, OutStream& out)
      : PieceSink(s, report), out_(out) {}

  Collapse end(const SceneExtents&, const SceneExtents&, bool) override {
    openvdb::initialize();
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    const double h = pieces_.empty() ? 1.0 : choose_voxel();
    LevelSet set = pieces_.empty() ? LevelSet{.distance = openvdb::createLevelSet<openvdb::FloatGrid>(h),
                                              .nearest = nullptr, .voxel = h}
                                   : make_level_set(pieces_, h);
    set.distance->setName("surface");
    set.distance->insertMeta("creator", openvdb::StringMetadata("zerb"));
    OutStreamBuffer buffer(out_);
    std::ostream stream(&buffer);
    openvdb::io::Stream(stream).write(openvdb::GridCPtrVec{set.distance});
    diagnose(report_, "level set: voxel size " + number_words(h) + ", " +
                          std::to_string(set.distance->activeVoxelCount()) + " voxels in its band");
    warn_thin(h);
    return {};
  }

 private:
  OutStream& out_;
};

}  // namespace

std::unique_ptr<ShapeSink> make_solid_sink(const RunSettings& s, const RunReport& report,
                                           std::unique_ptr<MeshFormat> format) {
  return std::make_unique<SolidSink>(s, report, std::move(format));
}

std::unique_ptr<ShapeSink> make_vdb_sink(const RunSettings& s, const RunReport& report,
                                         OutStream& out) {
  return std::make_unique<VdbSink>(s, report, out);
}

#endif  // ZERB_HAVE_OPENVDB

}  // namespace zerb
