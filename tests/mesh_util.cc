// Helpers for the mesh tests: dot lines, the exact solid, and the checks of a mesh.
#include "mesh_util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <numeric>
#include <sstream>
#include <tuple>
#include <utility>

namespace zerb {

namespace {

Vector3 at(const DotPoint& d) { return {d.x, d.y, d.z}; }

// A pass's drawn shapes, found by the plain formulas of a sphere, a cylinder and the
// cone that touches two spheres.
struct SolidRecorder {
  // Held by reference, so the run must outlive the recorder, as it does in exact_solid.
  const MeshRun& run;
  std::vector<ExactShape> shapes;

  // A dot of radius 0 adds no shape. A negative radius counts by its size, here and in connector.
  void sphere(const PaintedDot& d) {
    if (d.dot.radius == 0.0) return;
    ExactShape s;
    s.centre = at(d.dot);
    s.radius = s.local = std::fabs(d.dot.radius);
    shapes.push_back(s);
  }
  void connector(const PaintedDot& prev, const PaintedDot& cur, bool) {
    const Vector3 p = at(prev.dot), c = at(cur.dot);
    const double l = length(c - p);
    // Two dots at one place give no direction, and the division below would be by zero.
    if (l == 0.0) return;
    const Vector3 u = (1.0 / l) * (c - p);
    const double a = std::fabs(prev.dot.radius), b = std::fabs(cur.dot.radius);
    ExactShape s;
    s.sphere = false;
    // The cylinder keeps the previous dot's radius along its whole length, so under cylinders_only
    // a step from radius 2 to radius 1 is a cylinder of radius 2, and a step from radius 0 adds
    // nothing.
    if (run.cylinders_only || a == b) {
      if (a == 0.0) return;
      s.centre = p;
      s.end = c;
      s.radius = s.end_radius = s.local = s.end_local = a;
    } else {
      // One sphere then holds the other, or touches it from inside, and no cone touches both.
      // Returning here also keeps sin_lat strictly between -1 and 1, so the root below is of a
      // positive number.
      if (std::fabs(a - b) >= l) return;
      // The cone touches each sphere along a circle shifted from the dot's centre along the axis.
      // With a = 3, b = 1, l = 4, sin_lat is 0.5 and cos_lat 0.866: the circles lie 1.5 past the
      // first dot with radius 2.598 and 0.5 past the second with radius 0.866. The first is still
      // 3 from its dot, as 1.5² + 2.598² = 9.
      const double sin_lat = (a - b) / l, cos_lat = std::sqrt(1.0 - sin_lat * sin_lat);
      s.centre = p + (a * sin_lat) * u;
      s.end = c + (b * sin_lat) * u;
      s.radius = a * cos_lat;
      s.end_radius = b * cos_lat;
      // The local radii are the dots' own, not the smaller ones of the touching circles, because
      // allowed errors are scaled by the dots' radii.
      s.local = a;
      s.end_local = b;
    }
    shapes.push_back(s);
  }
  void finish() {}
};

// Distance from (px, py) to the segment a-b. A segment of no length, such as the end disk of a
// cone that runs to a point, leaves t at 0 and gives the distance to that point.
double segment_distance_2d(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The point of triangle abc nearest to p.
Vector3 closest_on_triangle(const Vector3& p, const Vector3& a, const Vector3& b,
                            const Vector3& c) {
  // The tests find which corner, edge or face region p projects into, corners before the edges
  // that meet there. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.25,0.25,1), no corner or
  // edge test holds; va, vb, vc are 0.5, 0.25, 0.25 and the result is (0.25,0.25,0).
  const Vector3 ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vector3 bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + (d1 / (d1 - d3)) * ab;
  const Vector3 cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
  }
  // The sum is the squared length of the cross product of ab and ac, so the triangle must have an
  // area; closedness_fault reports one that has none.
  const double denom = 1.0 / (va + vb + vc);
  return a + (vb * denom) * ab + (vc * denom) * ac;
}

// An error over the one allowed at a local radius, less a rounding's worth.
double error_ratio(double error, double local, double tolerance) {
  // A ratio of 1 is exactly the allowed error. With tolerance 0.1 and local radius 2, an error of
  // 0.1 gives about 0.5. Negative distances, which lie inside a shape, give 0. Returning before
  // the division also keeps a local radius of 0 from turning no error into 0/0.
  const double e = error - 1e-9;
  return e <= 0 ? 0 : e / (tolerance * local);
}

// The unit direction in which the signed distance grows fastest, so outward at the surface. It
// takes central differences of step h; their common factor 2h is left out because the result is
// scaled to length 1. Where the differences cancel, the zero vector comes back instead of a
// division by zero.
Vector3 gradient(const ExactShape& s, const Vector3& p, double h) {
  const Vector3 ex{h, 0, 0}, ey{0, h, 0}, ez{0, 0, h};
  const Vector3 g{s.distance(p + ex) - s.distance(p - ex), s.distance(p + ey) - s.distance(p - ey),
                  s.distance(p + ez) - s.distance(p - ez)};
  const double n = length(g);
  return n > 0 ? (1.0 / n) * g : g;
}

// Points spread over the surface of shape `s`.
std::vector<Vector3> surface_points(const ExactShape& s) {
  std::vector<Vector3> out;
  if (s.sphere) {
    const int count = 300;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
      // Equal steps in z cut a sphere into bands of equal area, and the golden angle turns each
      // point away from the last, so the points spread evenly. The half step keeps them off the
      // poles: z runs from 0.9967 to -0.9967.
      const double z = 1.0 - 2.0 * (i + 0.5) / count, r = std::sqrt(1.0 - z * z);
      const double t = golden * i;
      out.push_back(s.centre + s.radius * Vector3{r * std::cos(t), r * std::sin(t), z});
    }
    return out;
  }
  const Vector3 axis = s.end - s.centre;
  const Vector3 u = normalized(axis);
  // A helper direction far from parallel to u, or the cross product would be close to zero. An
  // axis along x takes y instead.
  const Vector3 e = std::fabs(u.x) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  const Vector3 f1 = normalized(cross(e, u)), f2 = cross(u, f1);
  for (int i = 0; i <= 8; ++i) {
    const double t = i / 8.0, r = s.radius + t * (s.end_radius - s.radius);
    for (int k = 0; k < 37; ++k) {
      // Each of the nine rings is turned by 0.3 of a step against the one before, so the samples
      // do not line up along the axis.
      const double a = 2.0 * std::numbers::pi * (k + 0.3 * i) / 37;
      out.push_back(s.centre + t * axis + r * (std::cos(a) * f1 + std::sin(a) * f2));
    }
  }
  for (int end = 0; end < 2; ++end) {
    const Vector3 c = end ? s.end : s.centre;
    const double r = end ? s.end_radius : s.radius;
    // The end disks are sampled at 0, 1/4, 1/2 and 3/4 of their radius. The rims are left out
    // since the first and last rings of the side already lie on them.
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 12; ++k) {
        const double a = 2.0 * std::numbers::pi * k / 12;
        out.push_back(c + (r * i / 4.0) * (std::cos(a) * f1 + std::sin(a) * f2));
      }
    }
  }
  return out;
}

// The connected parts of a mesh, where triangles belong together when they share vertex numbers.
// Vertices at one place with different numbers do not join parts.
struct Pieces {
  std::vector<size_t> of_triangle;  // piece number of each triangle
  size_t count = 0;
};

// Follows the parents up to the vertex that stands for the set, pointing the visited vertices at
// their grandparents on the way so that later searches are shorter. It changes parent even though
// it only looks up.
size_t find_root(std::vector<size_t>& parent, size_t v) {
  while (parent[v] != v) v = parent[v] = parent[parent[v]];
  return v;
}

// Joins the three corners of each triangle into one set, then numbers the sets in the order their
// first triangle comes. A vertex that no triangle uses gets no piece. Vertex numbers must be in
// range, which is not checked here.
Pieces pieces_of(const MeshRecord& mesh) {
  std::vector<size_t> parent(mesh.vertices.size());
  std::iota(parent.begin(), parent.end(), size_t{0});
  for (const auto& t : mesh.triangles) {
    for (int j = 1; j < 3; ++j) parent[find_root(parent, t[j])] = find_root(parent, t[0]);
  }
  Pieces p;
  std::map<size_t, size_t> number;
  for (const auto& t : mesh.triangles) {
    const size_t root = find_root(parent, t[0]);
    auto it = number.find(root);
    if (it == number.end()) it = number.emplace(root, p.count++).first;
    p.of_triangle.push_back(it->second);
  }
  return p;
}

}  // namespace

// An empty row becomes a line without a dot, and other rows need four values: x, y, z, radius.
// Paints count the dots alone, so dot, empty, dot gets paints 0 and 1; accuracy uses them to find
// a dot's radius again.
DotLines dot_lines(const std::vector<std::vector<double>>& rows) {
  DotLines lines;
  uint32_t paint = 0;
  for (const auto& r : rows) {
    if (r.empty()) {
      lines.emplace_back();
      continue;
    }
    PaintedDot d;
    d.dot = {r[0], r[1], r[2], r[3]};
    d.paint = paint++;
    lines.emplace_back(d);
  }
  return lines;
}

// A blank line stays as a break between dots, while a line starting with ';' vanishes without
// making one. Values missing at the end of a line are 0, so three numbers give a dot of radius 0.
DotLines dot_file(const std::string& path_in_tree) {
  std::ifstream in(std::string(ZERB_SOURCE_DIR) + "/" + path_in_tree);
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) {
      rows.emplace_back();
      continue;
    }
    if (line[start] == ';') continue;
    std::istringstream values(line);
    std::vector<double> row(4);
    values >> row[0] >> row[1] >> row[2] >> row[3];
    rows.push_back(row);
  }
  return dot_lines(rows);
}

size_t dot_count(const DotLines& lines) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.has_value(); }));
}

// A walk from the origin in steps of length 1. The same arguments give the same dots, as the
// generator is written out here. The seed must not be 0, because shifts and xors would keep the
// state at 0. A negative radius_to keeps the radius fixed and draws no number for it, so the path
// differs from that of a varying radius with the same seed.
DotLines random_walk(int dots, double radius, uint64_t seed, double radius_to) {
  std::vector<std::vector<double>> rows;
  double x = 0, y = 0, z = 0;
  uint64_t state = seed;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits over 2^53, which a double holds exactly: at least 0 and below 1.
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < dots; ++i) {
    const double r = radius_to < 0 ? radius : radius + (radius_to - radius) * next();
    rows.push_back({x, y, z, r});
    // A height uniform in -1 to 1 with a uniform angle gives directions spread evenly over the
    // sphere. The step's length is 1 because across² + cz² = 1.
    const double cz = 2 * next() - 1, a = 2 * std::numbers::pi * next();
    const double across = std::sqrt(1 - cz * cz);
    x += across * std::cos(a);
    y += across * std::sin(a);
    z += cz;
  }
  return dot_lines(rows);
}

namespace {

TubeSettings tube_settings(const MeshRun& run) {
  TubeSettings settings;
  settings.sides = run.sides;
  settings.connectors_only = run.connectors_only;
  settings.cylinders_only = run.cylinders_only;
  settings.may_close = run.close_chain;
  settings.stored_decimals = run.stored_decimals;
  return settings;
}

}  // namespace

// Runs the lines through the same feed as exact_solid, so a mesh and the solid it is held against
// come from the same passes over the dots.
MeshRecord mesh_of(const DotLines& lines, const MeshRun& run) {
  MeshRecord record;
  TubeMesher mesher(tube_settings(run), record);
  feed(mesher, lines, run);
  return record;
}

// Drives the mesher by hand for a chain that forks at its first dot. The trunk must hold at least
// one dot, and neither it nor the branches may contain breaks, since each line is dereferenced. A
// branch lists only its own dots: the trunk's first dot is supplied here as its start.
MeshRecord tree_mesh_of(const DotLines& trunk, const std::vector<DotLines>& branches,
                        const MeshRun& run) {
  MeshRecord record;
  TubeMesher mesher(tube_settings(run), record);
  PaintedDot last = *trunk.front();
  const auto chain = [&](PaintedDot from, const DotLines& dots) {
    for (const auto& d : dots) {
      // The connector to a dot goes in before the dot's sphere, and from then moves on to that
      // dot.
      mesher.connector(from, *d, false);
      if (!run.connectors_only) mesher.sphere(*d);
      from = last = *d;
    }
  };
  if (!run.connectors_only) mesher.sphere(last);
  chain(last, DotLines(trunk.begin() + 1, trunk.end()));
  for (const DotLines& b : branches) {
    // Takes the mesher back to the fork before a branch's first connector. With connectors_only no
    // spheres are drawn and this step is left out too.
    if (!run.connectors_only) mesher.resume(*trunk.front());
    chain(*trunk.front(), b);
  }
  mesher.finish();
  return record;
}

// Signed distance to the surface, negative inside. If asked for, local_at gets the local radius at
// the nearest surface point. A connector is round about its axis, so the work is done in the half
// plane of x along the axis and rho away from it. Its two ends must differ, as h divides.
double ExactShape::distance(const Vector3& p, double* local_at) const {
  if (sphere) {
    if (local_at != nullptr) *local_at = local;
    return length(p - centre) - radius;
  }
  const Vector3 axis = end - centre;
  const double h = length(axis);
  const Vector3 u = (1.0 / h) * axis;
  const Vector3 d = p - centre;
  const double x = dot(d, u);
  const double rho = length(d - x * u);
  // The meridian's three edges: the side from (0, radius) to (h, end_radius), and
  // the two end disks.
  const double sx = h, sy = end_radius - radius;
  // How far along the side the nearest point lies. For a cylinder of radius 1 and length 4 and a
  // point at x = 2, rho = 0.5, t is 0.5 and d_side 0.5, both disks are 2 away, and the result is
  // -0.5.
  const double t = std::clamp(((x - 0) * sx + (rho - radius) * sy) / (sx * sx + sy * sy), 0.0, 1.0);
  const double d_side = std::hypot(x - t * sx, rho - (radius + t * sy));
  const double d_start = segment_distance_2d(x, rho, 0, 0, 0, radius);
  const double d_end = segment_distance_2d(x, rho, h, 0, h, end_radius);
  const double nearest = std::min({d_side, d_start, d_end});
  if (local_at != nullptr) {
    *local_at = nearest == d_side    ? local + t * (end_local - local)
                : nearest == d_start ? local
                                     : end_local;
  }
  // The side's radius at x is interpolated between the ends. Points on the surface count as
  // inside, where the distance is 0 either way.
  const bool inside = x >= 0 && x <= h && rho <= radius + (end_radius - radius) * (x / h);
  return inside ? -nearest : nearest;
}

// The shapes may overlap: the solid is their union, and callers have to take the nearest or
// deepest shape themselves.
std::vector<ExactShape> exact_solid(const DotLines& lines, const MeshRun& run) {
  SolidRecorder recorder{run, {}};
  feed(recorder, lines, run);
  return recorder.shapes;
}

// Adds up signed tetrahedra from one point to each triangle. The sum is the volume when the piece
// is closed, and it is positive when the triangles run counterclockwise seen from outside. For the
// corners 0, x, y, z with origin 0, only the face opposite 0 counts, and it gives 1/6.
std::vector<double> piece_volumes(const MeshRecord& mesh) {
  const Pieces p = pieces_of(mesh);
  std::vector<double> volume(p.count, 0.0);
  std::vector<Vector3> origin(p.count);
  std::vector<bool> has_origin(p.count, false);
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    const size_t k = p.of_triangle[i];
    const auto& t = mesh.triangles[i];
    if (!has_origin[k]) {
      // Measuring from a vertex of the piece itself keeps the products small, so a small piece far
      // from the origin does not lose its volume to rounding.
      origin[k] = mesh.vertices[t[0]].position;
      has_origin[k] = true;
    }
    const Vector3 a = mesh.vertices[t[0]].position - origin[k];
    const Vector3 b = mesh.vertices[t[1]].position - origin[k];
    const Vector3 c = mesh.vertices[t[2]].position - origin[k];
    volume[k] += dot(a, cross(b, c)) / 6.0;
  }
  return volume;
}

// Describes the first fault found, or returns an empty string. The order matters: vertex numbers
// are checked before anything uses them as indexes, and volumes are taken only once the edges show
// the pieces closed.
std::string closedness_fault(const MeshRecord& mesh) {
  std::ostringstream fault;
  if (mesh.triangles.empty()) return "no triangles";
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    const auto& t = mesh.triangles[i];
    for (uint64_t v : t) {
      if (v >= mesh.vertices.size()) {
        fault << "triangle " << i << " names vertex " << v << " of " << mesh.vertices.size();
        return fault.str();
      }
    }
    const Vector3 a = mesh.vertices[t[0]].position, b = mesh.vertices[t[1]].position,
                  c = mesh.vertices[t[2]].position;
    // Written as a negated comparison so that a NaN area, from a NaN position, is a fault too; the
    // volume test below does the same.
    if (!(length(cross(b - a, c - a)) > 0.0)) {
      fault << "triangle " << i << " (" << t[0] << " " << t[1] << " " << t[2] << ") has no area";
      return fault.str();
    }
  }
  // Each edge once each way: the sorted list of directed edges holds no edge twice,
  // and each edge's reverse.
  std::vector<std::pair<uint64_t, uint64_t>> edges;
  edges.reserve(3 * mesh.triangles.size());
  for (const auto& t : mesh.triangles) {
    // Neighbours that face the same way run their shared edge in opposite directions: triangles 0
    // 1 2 and 2 1 3 give 1-2 and 2-1. A third triangle on that edge would have to repeat one of
    // the two.
    for (int j = 0; j < 3; ++j) edges.emplace_back(t[j], t[(j + 1) % 3]);
  }
  std::sort(edges.begin(), edges.end());
  for (size_t i = 0; i < edges.size(); ++i) {
    const auto& [a, b] = edges[i];
    const bool twice = i + 1 < edges.size() && edges[i + 1] == edges[i];
    if (twice || !std::binary_search(edges.begin(), edges.end(), std::make_pair(b, a))) {
      fault << "edge " << a << "-" << b
            << (twice ? " runs twice the same way" : " has no edge back");
      return fault.str();
    }
  }
  // A piece turned inside out as a whole passes the edge test, and only its negative volume shows
  // it.
  const std::vector<double> volumes = piece_volumes(mesh);
  for (size_t k = 0; k < volumes.size(); ++k) {
    if (!(volumes[k] > 0.0)) {
      fault << "piece " << k << " of " << volumes.size() << " has volume " << volumes[k];
      return fault.str();
    }
  }
  return "";
}

// Checks the mesh as a file would hold it, after its positions are rounded: to float when decimals
// is negative, else to that many decimals, so 1.2344 becomes 1.234 with three. Rounding can
// flatten thin triangles. With by_place, vertices that land on one place also become one, as for a
// reader that knows vertices by position alone.
std::string stored_fault(const MeshRecord& mesh, int decimals, bool by_place) {
  const double scale = decimals < 0 ? 1.0 : std::pow(10.0, decimals);
  const auto stored = [&](double v) {
    // Through memory: GCC 12's vectorizer drops the rounding of a pair of doubles
    // turned into floats and back.
    volatile float f = static_cast<float>(v);
    return decimals < 0 ? static_cast<double>(f) : std::nearbyint(v * scale) / scale;
  };
  MeshRecord joined;
  std::map<std::tuple<double, double, double>, uint64_t> at_place;
  std::vector<uint64_t> number(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3& p = mesh.vertices[i].position;
    const Vector3 q{stored(p.x), stored(p.y), stored(p.z)};
    const auto [it, added] = at_place.try_emplace({q.x, q.y, q.z}, joined.vertices.size());
    // Without by_place each vertex keeps its own number, even where another has the same place.
    // With it the first vertex at a place stands for the later ones.
    if (added || !by_place) {
      number[i] = joined.vertices.size();
      joined.vertices.push_back({q, mesh.vertices[i].normal, mesh.vertices[i].paint});
    } else {
      number[i] = it->second;
    }
  }
  for (const auto& t : mesh.triangles) {
    joined.triangles.push_back({number.at(t[0]), number.at(t[1]), number.at(t[2])});
  }
  return closedness_fault(joined);
}

// Measures both ways: mesh points against the solid, then points of the solid's surface against
// the mesh, since a mesh with a part left out could pass the first alone. The figures are ratios
// to the allowed error, so 1 is the limit.
AccuracyReport accuracy(const MeshRecord& mesh, const DotLines& lines,
                        const std::vector<ExactShape>& solid, int sides) {
  // How far the middle of a side of a regular polygon falls short of its circle of radius 1. Six
  // sides give 1 - cos 30° = 0.134.
  const double tolerance = 1.0 - std::cos(std::numbers::pi / sides);
  std::vector<double> radius_of_paint;
  for (const auto& l : lines) {
    if (!l) continue;
    // Paints serve as indexes here, so the table grows to the largest one met.
    if (radius_of_paint.size() <= l->paint) radius_of_paint.resize(l->paint + 1);
    radius_of_paint[l->paint] = std::fabs(l->dot.radius);
  }
  AccuracyReport report;
  // Mesh points: a grid over each triangle, corners and edge midpoints among them.
  // Their local radius is their dots' radius, weighed as the corners are, or the
  // shape's at its nearest point: near a joint of two radii either is the surface's.
  for (const auto& t : mesh.triangles) {
    const Vector3 a = mesh.vertices[t[0]].position, b = mesh.vertices[t[1]].position,
                  c = mesh.vertices[t[2]].position;
    const double ra = radius_of_paint[mesh.vertices[t[0]].paint],
                 rb = radius_of_paint[mesh.vertices[t[1]].paint],
                 rc = radius_of_paint[mesh.vertices[t[2]].paint];
    for (int i = 0; i <= 4; ++i) {
      // Fifteen points in each triangle; fb and fc are the weights of b and c, and a has the rest.
      for (int j = 0; i + j <= 4; ++j) {
        const double fb = i / 4.0, fc = j / 4.0;
        const Vector3 p = a + fb * (b - a) + fc * (c - a);
        const double local = (1 - fb - fc) * ra + fb * rb + fc * rc;
        // Outside the solid means outside every shape: by the least distance.
        double outside = 1e300, astray = 1e300;
        for (const ExactShape& s : solid) {
          double shape_local = 0;
          const double d = s.distance(p, &shape_local);
          const double r = std::max(local, shape_local);
          outside = std::min(outside, error_ratio(d, r, tolerance));
          // Unlike outside, this takes the distance without its sign, so a mesh point deep inside
          // the solid and near no shape's surface is counted as well.
          astray = std::min(astray, error_ratio(std::fabs(d), r, tolerance));
        }
        if (outside > report.outside || astray > report.astray) {
          std::ostringstream w;
          w << "mesh point " << p.x << " " << p.y << " " << p.z << " of triangle " << t[0] << " "
            << t[1] << " " << t[2] << ": out " << outside << " astray " << astray;
          // The text follows the largest of the three figures, so this comparison has to come
          // before they are updated below.
          if (std::max(outside, astray) >
              std::max({report.outside, report.astray, report.uncovered})) {
            report.worst = w.str();
          }
        }
        report.outside = std::max(report.outside, outside);
        report.astray = std::max(report.astray, astray);
      }
    }
  }
  // Surface points that no other shape hides, and the mesh point nearest each.
  struct Bound {
    Vector3 centre;
    double radius;
  };
  std::vector<Bound> bounds;
  for (const auto& t : mesh.triangles) {
    const Vector3 a = mesh.vertices[t[0]].position, b = mesh.vertices[t[1]].position,
                  c = mesh.vertices[t[2]].position;
    const Vector3 m = (1.0 / 3.0) * (a + b + c);
    // A sphere about the triangle's centroid that reaches its farthest corner and so holds the
    // whole triangle.
    bounds.push_back({m, std::max({length(a - m), length(b - m), length(c - m)})});
  }
  for (size_t i = 0; i < solid.size(); ++i) {
    for (const Vector3& q : surface_points(solid[i])) {
      bool hidden = false;
      for (size_t j = 0; j < solid.size() && !hidden; ++j) {
        // The small margin keeps points where two shapes merely touch, such as the circle a cone
        // shares with its sphere, from being hidden by rounding.
        hidden = j != i && solid[j].distance(q) < -1e-9;
      }
      if (hidden) continue;
      double best = 1e300;
      for (size_t k = 0; k < mesh.triangles.size(); ++k) {
        // No point of the triangle can be nearer than this. With the centroid 5 away and a bound
        // of 1, the triangle is at least 4 away and is skipped once best is 4 or less.
        if (length(q - bounds[k].centre) - bounds[k].radius >= best) continue;
        const auto& t = mesh.triangles[k];
        const Vector3 near = closest_on_triangle(q, mesh.vertices[t[0]].position,
                                                 mesh.vertices[t[1]].position,
                                                 mesh.vertices[t[2]].position);
        best = std::min(best, length(q - near));
      }
      double local = 0;
      solid[i].distance(q, &local);
      const double ratio = error_ratio(best, local, tolerance);
      if (ratio > std::max({report.outside, report.astray, report.uncovered})) {
        std::ostringstream w;
        w << "surface point " << q.x << " " << q.y << " " << q.z << " of shape " << i << ": "
          << ratio;
        report.worst = w.str();
      }
      report.uncovered = std::max(report.uncovered, ratio);
    }
  }
  // Normals: of length 1, and the outward normal of a shape whose surface the vertex
  // lies on (along the axis at a connector's flat end or point).
  for (size_t v = 0; v < mesh.vertices.size() && report.normal_fault.empty(); ++v) {
    const auto& vx = mesh.vertices[v];
    std::ostringstream fault;
    // Checked first because the dot products below are cosines only for normals of length 1.
    if (std::fabs(length(vx.normal) - 1.0) > 1e-9) {
      fault << "vertex " << v << " has a normal of length " << length(vx.normal);
      report.normal_fault = fault.str();
      break;
    }
    // Lower than any cosine, so a vertex that is near no shape's surface is reported too.
    double best = -2.0;
    for (const ExactShape& s : solid) {
      double r = 0;
      const double d = std::fabs(s.distance(vx.position, &r));
      // Only shapes whose surface the vertex lies on within the allowed error have a say. Where
      // several meet, the normal of any one of them will do.
      if (error_ratio(d, r, tolerance) > 1.0 + 1e-6) continue;
      double agree = dot(gradient(s, vx.position, 1e-7), vx.normal);
      if (!s.sphere) {
        const Vector3 u = normalized(s.end - s.centre);
        const bool on_axis = length(cross(vx.position - s.centre, u)) < 1e-9;
        // Past the middle of the axis the outward direction is u, before it -u.
        const bool at_end = dot(vx.position - s.centre, u) > 0.5 * length(s.end - s.centre);
        if (on_axis && dot(vx.normal, at_end ? u : -u) > 1.0 - 1e-12) agree = 1.0;
      }
      best = std::max(best, agree);
    }
    // A cosine of 0.999 allows about 2.6 degrees between the normals.
    if (best < 0.999) {
      fault << "vertex " << v << " at " << vx.position.x << " " << vx.position.y << " "
            << vx.position.z << " has a normal " << vx.normal.x << " " << vx.normal.y << " "
            << vx.normal.z << " off the surface's by cos " << best;
      report.normal_fault = fault.str();
    }
  }
  return report;
}

}  // namespace zerb
