// The solid's sinks: the spheres and hulls kept as pieces, then made into one level
// set by the level-set module, and meshed into a mesh format or written as it is.
#include "solid/solid_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The memory a level set may take, and what a voxel of its band takes with the
// nearest piece's number and the nodes around it (OpenVDB's band is 3 voxels each
// side of the surface).
constexpr double kBudgetBytes = 1024.0 * 1024 * 1024;
constexpr double kBytesPerVoxel = 24.0;
constexpr double kBandVoxels = 6.0;
// The farthest a voxel's number along an axis may go: OpenVDB's are 32-bit, and
// the band and the mesher look a few voxels beyond the pieces.
constexpr double kMaxVoxelIndex = 1 << 30;
// The thinnest drawn part spans this many voxels across its radius.
constexpr double kVoxelsPerRadius = 4.0;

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
  // The voxel size: --voxel's, or one that spans the thinnest radius by several
  // voxels, made coarser where the band would take more than the memory allowed or
  // the voxels' numbers would not reach every piece. A --voxel finer than either
  // allows is refused before anything is written.
  double choose_voxel() const {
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
    const double by_reach = reach / kMaxVoxelIndex;
    if (s_.voxel > 0 && s_.voxel < by_memory) {
      throw MeshTooLarge("the level set at --voxel " + number_words(s_.voxel) +
                         " would take more than the " + number_words(kBudgetBytes / 1048576) +
                         " MB allowed: give a --voxel of at least " + number_words(by_memory));
    }
    if (s_.voxel > 0 && s_.voxel < by_reach) {
      throw MeshTooLarge("the dots reach " + number_words(reach) + " from the origin, " +
                         "more voxels of " + number_words(s_.voxel) +
                         " than the level set counts: give a --voxel of at least " +
                         number_words(by_reach));
    }
    if (s_.voxel > 0) return s_.voxel;
    return std::max({thinnest_ / kVoxelsPerRadius, by_memory, by_reach});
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
    SolidMesh mesh;
    const double h = pieces_.empty() ? 0 : choose_voxel();
    if (!pieces_.empty()) level_set_calls().mesh(pieces_, h, s_.adaptivity, cores(), mesh);
    format_->begin();
    if (format_->recent_vertices_only()) {
      write_corners_each(mesh);
    } else {
      write_shared(mesh);
    }
    format_->end(scene);
    if (h > 0) {
      diagnose(report_, "solid: voxel size " + number_words(h) + ", " +
                            std::to_string(mesh.triangles.size() / 3) + " triangles");
      warn_thin(h);
    }
    return {};
  }

 private:
  // A vertex with the normal and paint of the piece nearest it.
  void write_vertex(const SolidMesh& mesh, size_t v) {
    const Vector3 p{mesh.points[3 * v], mesh.points[3 * v + 1], mesh.points[3 * v + 2]};
    const SolidPiece& piece = pieces_[size_t(mesh.nearest[v])];
    const PieceDistance d = piece_distance(piece, p);
    format_->vertex(p, d.gradient, d.nearer_b ? piece.paint_b : piece.paint_a);
  }

  // The vertices, then the triangles that share them.
  void write_shared(const SolidMesh& mesh) {
    for (size_t v = 0; v < mesh.nearest.size(); ++v) write_vertex(mesh, v);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
      format_->triangle(mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]);
    }
  }

  // Each triangle after its own three corners, for a format that holds only the
  // vertices given lately (STL, whose facets store their corners anyway).
  void write_corners_each(const SolidMesh& mesh) {
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
      for (int i = 0; i < 3; ++i) write_vertex(mesh, mesh.triangles[t + i]);
      format_->triangle(t, t + 1, t + 2);
    }
  }

  const std::unique_ptr<MeshFormat> format_;
};

class VdbSink final : public PieceSink {
 public:
  VdbSink(const RunSettings& s, const RunReport& report, OutStream& out)
      : PieceSink(s, report), out_(out) {}

  Collapse end(const SceneExtents&, const SceneExtents&, bool) override {
    const double h = pieces_.empty() ? 1.0 : choose_voxel();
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
