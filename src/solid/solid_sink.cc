// The solid's sinks: the spheres and hulls kept as pieces, then made into one level
// set by the level-set module, and meshed into a mesh format or written as it is.
#include "solid/solid_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "common/diagnostics.h"
#include "common/worker_thread.h"
#include "solid/level_set.h"
#include "solid/solid_pieces.h"

namespace zerb {

std::string solid_missing_message(std::string_view option) {
  return "ZERB ERR: " + std::string(option) +
         " needs OpenVDB, which this zerb was built without: install libopenvdb-dev "
         "and libboost-iostreams-dev (on Debian) and build zerb again";
}

namespace {

// The memory the one level set of a --vdb file may take, and what a voxel of its
// band takes with the nodes around it (OpenVDB's band is 3 voxels each side of the
// surface). A solid is made tile by tile, in memory bounded whatever its size.
constexpr double kBudgetBytes = 1024.0 * 1024 * 1024;
constexpr double kBytesPerVoxel = 24.0;
constexpr double kBandVoxels = 6.0;
// The farthest a voxel's number along an axis may go: OpenVDB's are 32-bit, and
// the band and the mesher look a few voxels beyond the pieces.
constexpr double kMaxVoxelIndex = 1 << 30;
// The thinnest drawn part spans this many voxels across its radius.
constexpr double kVoxelsPerRadius = 4.0;
// Triangles of the mesh per area of a voxel's face, at most: the union's surface
// is less than the pieces' areas summed, and a surface cell makes two or three.
constexpr double kTrianglesPerFace = 4.0;
// The mesh formats count vertices and triangles in 32 bits.
constexpr double kMostTriangles = 4294967295.0;
// The cube of voxels a solid is worked in, a side; ZERB_SOLID_TILE_VOXELS sets a
// smaller one (a multiple of 8, at least 16) so that tests cross seams on small
// shapes.
constexpr int kTileVoxels = 96;

int tile_voxels() {
  const char* set = std::getenv("ZERB_SOLID_TILE_VOXELS");
  if (set == nullptr) return kTileVoxels;
  const long t = std::strtol(set, nullptr, 10);
  return t >= 16 && t <= 4096 && t % 8 == 0 ? int(t) : kTileVoxels;
}

std::string number_words(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The shapes kept as pieces until the end, where the level set is made of them.
class PieceSink : public ShapeSink {
 public:
  PieceSink(const RunSettings& s, const RunReport& report) : s_(s), report_(report) {}

  void begin(const DotPoint& first, bool /*has_breaks*/) override { sphere(first); }

  void sphere(const DotPoint& d) override {
    if (d.radius > 0) thinnest_ = std::min(thinnest_, d.radius);
    radii_.push_back(static_cast<float>(d.radius));
    if (d.radius > 0) pieces_.push_back(sphere_piece(d, paint(d)));
  }

  void step(const DotPoint& prev, const DotPoint& cur, StepPlace /*place*/) override {
    if (auto hull = hull_piece(prev, paint(prev), cur, paint(cur))) pieces_.push_back(*hull);
  }

  void group_break(const SceneExtents&, const DotPoint&) override {}

 protected:
  // What bounds the voxel: the one level set of a --vdb file by its memory, a solid
  // made in tiles by the triangles its format counts.
  enum class Bound { kMemory, kTriangles };

  // The voxel size: --voxel's, or one that spans the thinnest radius by several
  // voxels, made coarser where `bound` or the voxels' numbers would not allow it. A
  // --voxel finer than either allows is refused before anything is written.
  double choose_voxel(Bound bound) const {
    double area = 0;  // of every piece, an upper bound of the union's
    double reach = 0;
    for (const SolidPiece& p : pieces_) {
      area += p.length == 0 ? 4 * std::numbers::pi * p.ra * p.ra
                            : std::numbers::pi * (p.ra + p.rb) * (p.length + std::abs(p.ra - p.rb));
      Vector3 low, high;
      piece_bounds(p, low, high);
      reach = std::max({reach, std::abs(low.x), std::abs(low.y), std::abs(low.z),
                        std::abs(high.x), std::abs(high.y), std::abs(high.z)});
    }
    const double by_memory = std::sqrt(area * kBandVoxels * kBytesPerVoxel / kBudgetBytes);
    const double by_triangles = std::sqrt(area * kTrianglesPerFace / kMostTriangles);
    const double by_reach = reach / kMaxVoxelIndex;
    const double least = bound == Bound::kMemory ? by_memory : by_triangles;
    if (s_.voxel > 0 && s_.voxel < least && bound == Bound::kMemory) {
      throw MeshTooLarge("the level set at --voxel " + number_words(s_.voxel) +
                         " would take more than the " + number_words(kBudgetBytes / 1048576) +
                         " MB allowed: give a --voxel of at least " + number_words(by_memory));
    }
    if (s_.voxel > 0 && s_.voxel < least) {
      throw MeshTooLarge("the solid at --voxel " + number_words(s_.voxel) +
                         " could have more triangles than the mesh formats count (2^32): "
                         "give a --voxel of at least " + number_words(by_triangles));
    }
    if (s_.voxel > 0 && s_.voxel < by_reach) {
      throw MeshTooLarge("the dots reach " + number_words(reach) + " from the origin, " +
                         "more voxels of " + number_words(s_.voxel) +
                         " than the level set counts: give a --voxel of at least " +
                         number_words(by_reach));
    }
    if (s_.voxel > 0) return s_.voxel;
    return std::max({thinnest_ / kVoxelsPerRadius, least, by_reach});
  }

  // Dots thinner than a voxel may vanish or come apart: said once, with the way out.
  void warn_thin(double h) const {
    const auto thin = std::count_if(radii_.begin(), radii_.end(), [h](float r) { return r < h; });
    if (thin == 0) return;
    diagnose(report_, "warning: " + std::to_string(thin) + (thin == 1 ? " dot has" : " dots have") +
                          " a radius below the voxel size " + number_words(h) +
                          ": those parts may vanish or come apart; --min-radius " +
                          number_words(h) + " or a smaller --voxel keeps them");
  }

  int cores() const { return s_.in_turn ? 1 : cores_allowed(); }

  const RunSettings& s_;
  const RunReport& report_;
  std::vector<SolidPiece> pieces_;

 private:
  uint32_t paint(const DotPoint& d) const {
    return s_.color == ColorMode::kNone ? 0u : paint_of(d.color);
  }

  double thinnest_ = HUGE_VAL;
  std::vector<float> radii_;  // of every dot, for the warning of those thinner than a voxel
};

class SolidSink final : public PieceSink {
 public:
  SolidSink(const RunSettings& s, const RunReport& report, std::unique_ptr<MeshFormat> format)
      : PieceSink(s, report), format_(std::move(format)) {}

  Collapse end(const SceneExtents& /*group*/, const SceneExtents& scene,
               bool /*has_breaks*/) override {
    const double h = pieces_.empty() ? 0 : choose_voxel(Bound::kTriangles);
    // The module is loaded before anything is written, so that a fault in loading
    // it leaves no file begun.
    const LevelSetCalls* calls = pieces_.empty() ? nullptr : &level_set_calls();
    format_->begin();
    uint64_t triangles = 0;
    if (calls != nullptr) {
      const SolidWriter writer{
          .to = format_.get(),
          .corners_each = format_->recent_vertices_only(),
          .vertex =
              [](void* to, const SolidVertex& v) {
                static_cast<MeshFormat*>(to)->vertex(v.point, v.normal, v.paint);
              },
          .triangle =
              [](void* to, uint64_t a, uint64_t b, uint64_t c) {
                static_cast<MeshFormat*>(to)->triangle(a, b, c);
              }};
      triangles = calls->mesh(pieces_,
                              SolidPlan{.voxel = h, .adaptivity = s_.adaptivity,
                                        .cores = cores(), .tile_voxels = tile_voxels()},
                              writer);
    }
    format_->end(scene);
    if (h > 0) {
      diagnose(report_, "solid: voxel size " + number_words(h) + ", " +
                            std::to_string(triangles) + " triangles");
      warn_thin(h);
    }
    return {};
  }

 private:
  const std::unique_ptr<MeshFormat> format_;
};

class VdbSink final : public PieceSink {
 public:
  VdbSink(const RunSettings& s, const RunReport& report, OutStream& out)
      : PieceSink(s, report), out_(out) {}

  Collapse end(const SceneExtents&, const SceneExtents&, bool) override {
    const double h = pieces_.empty() ? 1.0 : choose_voxel(Bound::kMemory);
    const uint64_t voxels = level_set_calls().write_vdb(
        pieces_, h, cores(),
        [](void* to, const char* bytes, size_t n) {
          static_cast<OutStream*>(to)->write(std::string_view(bytes, n));
        },
        &out_);
    diagnose(report_, "level set: voxel size " + number_words(h) + ", " +
                          std::to_string(voxels) + " voxels in its band");
    if (!pieces_.empty()) warn_thin(h);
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

}  // namespace zerb
