// Turns a run's spheres and connectors into closed triangle meshes as they come:
// tubes of rings, not a pile of whole spheres.
#ifndef ZERB_MESH_TUBE_MESHER_H_
#define ZERB_MESH_TUBE_MESHER_H_

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "input/dot.h"
#include "mesh/mesh_sink.h"
#include "mesh/ring.h"

namespace zerb {

struct TubeSettings {
  int sides = 24;                // vertices a ring, 3 to 256
  bool connectors_only = false;  // no spheres: every connector closed on its own
  bool cylinders_only = false;   // every connector a cylinder of its first dot's radius
  // A closing connector may come: the first dot's ring waits for it, and no part of
  // the mesh is final before finish(). Without it, every piece is final once the
  // next begins.
  bool may_close = true;
  // What the format stores of a coordinate: a 32-bit float (-1), or this many
  // decimals. What is too small for those numbers is left out (see below).
  int stored_decimals = -1;
};

// A dot and the value its vertices carry.
struct PaintedDot {
  DotPoint dot;
  uint32_t paint = 0;
};

// The calls come in the order the generation pass draws the shapes: the sphere of
// the first dot, then for each later dot the connector from the dot before (when
// the step is drawn at all) and its sphere, then the closing connector back to the
// first dot, then finish(). Under connectors_only no sphere calls come, under
// spheres_only no connector calls. A chain break needs no call: where a sphere
// follows a sphere with no connector between, a new piece begins.
//
// Each piece is a closed surface wound outward: a tube of rings where each connector
// touches its spheres, a zone of sphere between a dot's two rings, a cap at each end
// of a chain; a piece ends at a step with no connector (zero length, one sphere
// inside the other, a radius of 0), and a sphere that no connector joins is whole.
// A dot repeated with its radius is the same sphere: the piece goes on through it.
// A radius draws as its absolute value. The same calls give the same output, and
// memory does not grow with the number of dots.
//
// The mesh holds in the format's numbers: no triangle has two corners stored at one
// place or no area there. A radius whose ring would be too small for those numbers
// at its dot counts as 0, a connector whose rings or length would be (where its
// band reaches) is left out, as one sphere inside the other, a sphere's ring too
// small near its pole is left out of its cap, a vertex stored where (in floats, or
// next to where) its fellow on the ring beside it is stored is that vertex (so is
// one stored on the line of its fellow's edge, no further than the edge's middle, and
// a loop's last zone's vertex where the first ring's is stored; a zone ring's vertex
// stored where its fellow's neighbour is, or on their edge nearer it, is that
// neighbour, where the ring before made both and their other neighbour), and a zone's quad
// whose triangle those numbers would flatten takes its other diagonal.
// Where the rings' scaling would carry the ring on the larger sphere past the other
// (a cone nearly as steep as the spheres allow), both rings stand nearer their
// spheres' equators, so that the band keeps half the cone's length along the axis
// and the piece is not turned inside out. Where a sharp turn back would fold the
// tubes over each other on a sphere (the return cone's cap there, where it touches
// or where its ring stands, holding the incoming one's), the piece ends with that
// sphere and the next starts flat inside it; a loop's closing connector too, which
// opens the loop there. A loop whose closing zone would fold so on the first sphere,
// or whose closing cone's cap there holds the first one's, stays open: each ring
// ends with its cap on that sphere.
//
// A sphere called right after another that it does not repeat (a break, a tree's
// branch, spheres alone) begins a piece that owes nothing to what came before: its
// frame starts anew, so that, where no loop may close, the calls from there on can
// be meshed apart, by a mesher restarted, numbering its vertices from 0.
class TubeMesher {
 public:
  // Throws std::invalid_argument for sides outside 3 to 256.
  TubeMesher(const TubeSettings& settings, MeshSink& sink);

  void sphere(const PaintedDot& d);
  // A sphere drawn already by a piece before, where a tree's branch leaves it: as
  // sphere(), but the branch's tube starts with a flat end inside it, and nothing of
  // it is drawn again.
  void resume(const PaintedDot& d);
  // The step from `prev`, the dot of the last sphere, to `cur`; `closing` marks the
  // step from the last dot back to the first, which closes the tube into a loop.
  void connector(const PaintedDot& prev, const PaintedDot& cur, bool closing);
  // Closes what is still open. No call may follow but after restart().
  void finish();
  // Starts again as made, for calls that begin with a piece apart (see above),
  // which were not the run's first.
  void restart();
  // Right after a sphere call: ends the open piece with that sphere whole, and goes
  // on from it as from a sphere drawn before (see resume()). The calls from there on
  // are a piece apart, which restart() and resume() of that sphere begin alike.
  void cut();

  // Whether the sphere of `d`, called right after that of `last`, begins a piece
  // apart.
  static bool begins_apart(const PaintedDot& last, const PaintedDot& d);

  const MeshAccuracy& accuracy() const { return m_; }

 private:
  using Index = uint64_t;
  enum class End { kSphere, kPoint, kFlat };

  // A connector in the mesher's terms: its axis, its rings on the two dots'
  // spheres (the same latitude on both), and how each end closes.
  struct Step {
    bool drawn = false;
    Vector3 axis;
    double start_radius = 0, end_radius = 0;
    double sin_lat = 0, cos_lat = 1;
    // The latitude where the cone touches, rings not moved, as its sine and cosine.
    double tangent_sin = 0, tangent_cos = 1;
    double tangent_lat() const { return std::atan2(tangent_sin, tangent_cos); }
    End start = End::kFlat, end = End::kFlat;
  };

  // A drawn sphere whose part of its piece waits for what follows it.
  struct Held {
    bool valid = false;
    PaintedDot dot;
    bool first = false;            // the run's first dot
    bool drawn = false;            // by a piece before (see resume())
    bool incoming = false;         // a connector's ring `in` ends on it
    bool awaiting_sphere = false;  // that connector's own sphere call is still to come
    Latitude in;
    // The cap the incoming cone holds about -in.axis is pi/2 + the latitude where
    // it touches, of this sine and cosine.
    double in_tangent_sin = 0, in_tangent_cos = 1;
  };

  Step measure(const PaintedDot& prev, const PaintedDot& cur) const;
  // The dot with a radius of 0 where its ring would be too small to store.
  PaintedDot fitted(const PaintedDot& d) const;
  // The distance between the format's neighbouring numbers about `at`, `reach` around.
  double grid_step(const Vector3& at, double reach) const;
  // Whether a ring of that radius about `at` (or a length there) is too small for
  // the format's numbers to keep its shape.
  bool unresolved_ring(double ring_radius, const Vector3& at) const;
  bool unresolved_length(double length, const Vector3& at, double reach) const;
  // A position as the format stores it.
  Vector3 stored(const Vector3& p) const;
  // The angle a piece apart turns its first frame by, under one vertex step.
  double start_spin(const DotPoint& at, const Vector3& axis) const;
  // Whether the zone on one sphere from a cone's cap of `in_cap` about -in_axis
  // to one of `out_cap` about out_axis would fold the tubes over each other (a
  // sharp turn back): where the outgoing cap holds the incoming one.
  static bool folds(const Vector3& in_axis, double in_cap, const Vector3& out_axis,
                    double out_cap);
  // Whether the zone on the held sphere from its incoming ring to the connector's
  // ring `start` would fold so, by the caps where the cones touch or those the
  // rings bound.
  bool return_folds(const Step& s, const Latitude& start) const;
  // The frame carried onto the step's axis (the turn it took), or started anew.
  Turn carry_frame(const Step& s, const DotPoint& from, bool after_end_ring);
  // Whether the step, a closing one, joins the first ring: the loop closes.
  bool closes_loop_at(const Step& s, const DotPoint& to) const;
  // The connector's start at `start` (a zone from the held sphere, a ring and its
  // cap, a point, a flat end) and its end on `cur`'s sphere.
  void start_tube(const Step& s, const Latitude& start, End start_end, const Turn& turn,
                  bool closes_loop, const DotPoint& from, const DotPoint& to);
  void start_ring(End start_end, const Latitude& start, const Step& s, const Turn& turn,
                  bool closes_loop, const DotPoint& from, const DotPoint& to);
  // Whether no vertex of a ring about `end`, on the sphere the open ring's connector
  // ends on, each within `chord` of where `end` puts it (on the unit sphere), can be
  // joined to a vertex of the open ring: the two lie apart along the axis by more
  // than an edge of the open ring and the format's steps.
  bool clear_of_tip(const Latitude& end, double chord) const;
  // The chord of an angle of cosine w, rounded up.
  static double chord_of(double w) { return std::sqrt(2.0 * (1.0 - w) + 1e-14); }
  void end_tube(const Step& s, const PaintedDot& cur, bool closing, bool closes_loop);
  // Ends the held sphere's part of its piece: a cap, or the whole sphere.
  void settle();
  // The last connector of a loop, from the open ring to the first dot's ring.
  void close_loop(const Step& s, const Latitude& end);

  // The connector from the open ring to the ring `in` on a sphere, then the sphere
  // between `in` and `out`; `out_given` holds the vertices of `out` where they are
  // already emitted (the first ring of a loop), else it is emitted and becomes the
  // open ring. Under `exact` every vertex keeps its two places.
  void zone(const Latitude& in, const Latitude& out, const Turn& turn, const Index* out_given,
            bool exact);
  // The same with rings all along the zone, where one band of faces would not fit.
  void spread_zone(const Latitude& in, const Latitude& out, const Turn& turn,
                   const Index* out_given);
  // From the zone's ring in ring_a_ to its last: the given one, or the outgoing
  // ring (merged vertices from `shared`), which becomes the open one.
  void last_zone_ring(const Latitude& in, const Index* shared, const Index* out_given);

  // How near where it should be vertex k of a zone's ring stands (the cosine of
  // the angle it moved along the sphere, 1 for one not moved); whether the faces of
  // the connector behind it can fit; merges undone until its edges and those faces
  // fit.
  double weight(int k) const;
  bool band_face_fits(int k) const;
  void keep_fitting_merges();
  // The connector from the open ring to the ring `far`, whose vertices stand as
  // `weight` says, or all where they should.
  void connector_band(const Index* far);
  void band_to_exact(const Index* far);
  // The zone's last ring is the open one now, or a ring where every vertex stands
  // where it should.
  void take_weights();
  void exact_tip();

  // The sphere of `l` from latitude `from` to latitude `to` (radians), starting at
  // the ring `from_index` or at a pole where it is null, ending at the ring
  // `to_index` or at a pole where it is null.
  void sweep(const Latitude& l, double from, double to, const Index* from_index,
             const Index* to_index);

  Index vertex(const Vector3& position, const Vector3& normal, uint32_t paint);
  // The same as vertex k of a ring, or vertex k of the ring `before` it or of the
  // ring `after` it (where that is made already) where the format would store the
  // two at one place or at neighbouring numbers: the faces between them would be
  // slivers that those numbers flatten. A zone's ring may take the neighbour of its
  // fellow before it, where both are made from `fresh` on.
  Index vertex(const Vector3& position, const Vector3& normal, uint32_t paint,
               const Index* before, int k, const Index* after = nullptr,
               Index fresh = std::numeric_limits<Index>::max());
  // What joined() finds where a new vertex is made.
  static constexpr Index kNoVertex = std::numeric_limits<Index>::max();
  // Whether a vertex stored at q is surely joined to none of those vertex() looks at:
  // its fellow stored at p, their neighbours at left and right, the fellow on the
  // ring after it (or null), and whether those neighbours are looked at too.
  static bool stands_apart(const Vector3& q, const Vector3& p, const Vector3& left,
                           const Vector3& right, const Vector3* after, bool fresh_too);
  bool stands_apart(const Vector3& q, const Index* before, int k, const Index* after,
                    Index fresh) const;
  // A new vertex.
  Index made(const Vector3& position, const Vector3& normal, uint32_t paint);
  // Vertex k of a ring at centre + r dir[k], its normal dir[k], as vertex() makes
  // it against `before`, `after` and `fresh`; or kept_as[k] where kept[k] is set.
  void joined_ring(const Vector3& centre, double r, const Vector3* dir, uint32_t paint,
                   const Index* before, const Index* after, Index fresh, const int32_t* kept,
                   const Index* kept_as, Index* out, bool clear = false);
  // The vertex of those that one stored at q is, or kNoVertex.
  Index joined(Vector3 q, const Index* before, int k, const Index* after,
               Index fresh) const;
  // The stored place of a vertex a triangle may still name, or null; of one of the
  // latest vertices, or null; of one of a loop's first ring, or null.
  const Vector3* stored_at(Index i) const;
  const Vector3* recent_stored_at(Index i) const;
  const Vector3* first_stored_at(Index i) const;
  // Whether vertex i is stored at q (or, in floats, at numbers next to q's).
  bool stored_near(Index i, const Vector3& q) const;
  // Whether q is stored on the line through vertices i and j, nearer i than the
  // middle between them or at it.
  bool on_edge(Index i, Index j, const Vector3& q) const;
  // Whether q is stored no further out than vertices i and j along their edge.
  bool between(Index i, Index j, const Vector3& q) const;
  void ring(const Ring& r, Index* out, const Index* partner = nullptr,
            const Index* next = nullptr, bool clear = false);
  void point(const Vector3& position, const Vector3& normal, uint32_t paint, Index* out);
  // The triangles between ring `a` and ring `b` ahead of it along their axis; a
  // triangle that names a vertex twice (a point, a shared vertex) is left out.
  // `near`: the rings may stand within a few of the format's numbers of each other
  // (a zone's rings on one sphere); others are apart by a ring's edge or more.
  void band(const Index* a, const Index* b, bool near = false);
  // The two triangles of the quad between a, a1 on one ring and b, b1 on the next:
  // by the diagonal a-b1, or a1-b `across`, unless, `near`, the format's numbers
  // would flatten one of them and not one of the other's.
  void quad(Index a, Index a1, Index b, Index b1, bool across, bool near);
  // Whether the format's numbers flatten a triangle of the quad by that diagonal and
  // none by the other.
  bool other_diagonal(Index a, Index a1, Index b, Index b1, bool across) const;
  // Whether the triangle has three corners and no area in the format's numbers.
  bool flat(Index a, Index b, Index c) const;
  // Whether stored differences `u` and `v` lie on one line (their cross product is
  // exactly 0).
  static bool parallel(const Vector3& u, const Vector3& v);
  void triangle(Index a, Index b, Index c);

  const MeshAccuracy m_;
  const TubeSettings settings_;
  MeshSink& sink_;
  Index next_ = 0;
  double decimal_step_ = 0, decimal_scale_ = 1;  // 10^-d and 10^d, for decimals
  // The stored places of the latest vertices, by index modulo their count.
  uint64_t stored_count_ = 0;  // a power of 2
  std::vector<Vector3> stored_;

  // Under connectors_only, the end ring of the last connector: the next one that
  // would start with a ring on it is turned by half a vertex step instead.
  bool end_ring_ = false;
  Vector3 end_centre_, end_axis_;
  double end_radius_ = 0;

  Held held_;
  std::vector<Index> tip_;  // the last ring of the open piece, or a point N times
  // The centre and radius of the connector's start ring that tip_ is (0 for a point).
  Vector3 tip_centre_;
  double tip_radius_ = 0;
  std::vector<double> tip_weight_;  // how near where it should be each vertex stands
  double tip_weakest_ = 1.0;
  double tip_chord_ = chord_of(1.0);  // of tip_weakest_
  bool any_sphere_ = false;
  bool after_sphere_ = false;  // the last call was sphere(), of `last_sphere_`
  PaintedDot last_sphere_;

  // The first dot's outgoing ring, whose cap waits for the closing connector.
  bool first_kept_ = false;
  Latitude first_ring_;
  DotPoint first_dot_, first_next_;  // the first connector's two dots
  double first_cap_ = 0;  // the angle of the cap the first cone holds, about its axis
  std::vector<Index> first_index_;
  std::vector<Vector3> first_stored_;  // its stored places
  bool closing_band_ = false;  // the connector band being made closes a loop

  // The frame carried along the connectors, and the axis it lies across.
  bool has_axis_ = false;
  bool spin_start_ = false;  // the next frame starts a piece apart
  Vector3 axis_;
  Frame frame_;

  // Room for a zone's rings.
  std::vector<Vector3> in_dir_, out_dir_, mid_dir_, ring_dir_;
  std::vector<double> moved_cos_;
  std::vector<int32_t> merged_;  // not char, whose stores may alias every member
  std::vector<uint32_t> parted_at_, looked_at_;  // when, in keep_fitting_merges()
  std::vector<Index> ring_a_, ring_b_, given_, shared_;
};

}  // namespace zerb

#endif  // ZERB_MESH_TUBE_MESHER_H_
