// Tests of the tangent cone connector: its quantities, its text in each language,
// the steps that have no tangent cone, and the geometry of what is written.
#include "connectors/cone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "connector_util.h"

namespace zerb {
namespace {

std::string cone_text(const RunSettings& s, const DotPoint& prev, const DotPoint& cur) {
  return connector_text(s, prev, cur);
}

struct QuantityCase {
  const char* name;
  DotPoint prev, cur;
  bool narrowing;
  double r1, r2, d2, d1, o1, o2, f, rho1, rho2, k;
};

// Each quantity by its own formula, in order, to the last bit. The shorter closed
// forms differ in the last bits of every quantity of the first step (o1 = R1 (R1 -
// R2) / L, for one, gives 1.774193548387097).
TEST(TangentCone, Quantities) {
  const QuantityCase cases[] = {
      {"closed forms differ", {0, 0, 0, 2.5}, {3.1, 0, 0, 0.3}, true, 2.5, 0.3,
       0.42272727272727273, 3.522727272727273, 1.7741935483870968, 0.2129032258064516,
       1.538709677419355, 1.7613169086968996, 0.21135802904362797, 0.9927422576291616},
      {"narrowing", {0, 0, 0, 2}, {10, 0, 0, 1}, true, 2, 1, 10, 20, 0.2, 0.1, 9.9,
       1.98997487421324, 0.99498743710662, 9.9498743710662},
      {"widening", {0, 0, 0, 1}, {10, 0, 0, 2}, false, 2, 1, 10, 20, 0.2, 0.1, 9.9,
       1.98997487421324, 0.99498743710662, 9.9498743710662},
      // The limit of R2 R2 / d2 where both are 0.
      {"to a point", {0, 0, 0, 2}, {10, 0, 0, 0}, true, 2, 0, 0, 10, 0.4, 0, 9.6,
       1.9595917942265424, 0, 4.898979485566357},
  };
  for (const QuantityCase& q : cases) {
    SCOPED_TRACE(q.name);
    const TangentCone c = tangent_cone(q.prev, q.cur, q.cur.x - q.prev.x);
    EXPECT_FALSE(c.degenerate);
    EXPECT_EQ(c.narrowing, q.narrowing);
    EXPECT_EQ(c.big_radius, q.r1);
    EXPECT_EQ(c.small_radius, q.r2);
    EXPECT_EQ(c.small_apex_distance, q.d2);
    EXPECT_EQ(c.big_apex_distance, q.d1);
    EXPECT_EQ(c.big_offset, q.o1);
    EXPECT_EQ(c.small_offset, q.o2);
    EXPECT_EQ(c.frustum_length, q.f);
    EXPECT_EQ(c.big_ring_radius, q.rho1);
    EXPECT_EQ(c.small_ring_radius, q.rho2);
    EXPECT_EQ(c.axial_scale, q.k);
  }
}

const std::string kConeHead =
    "      object {\n"
    "         quadric { Connector_2 }\n"
    "         clipped_by {\n"
    "            plane { < 1 0 0 > 1.989975 }\n"
    "            plane { < 1 0 0 > 0.994987 inverse }\n"
    "         }\n";
const std::string kNarrowing =
    "         translate < -1.989975 0 0 >\n"
    "         scale     < 9.949874 1 1 >\n"
    "         translate < -0.2 0 0 >\n"
    "         rotate    < 0 180 0 >\n";

TEST(ConeConnector, Examples) {
  const RunSettings pov = settings_for(FORMAT_POVRAY);
  const RunSettings vivid = settings_for(FORMAT_VIVID);
  const RunSettings poly1 = settings_for(FORMAT_POLYRAY, 1);
  const RunSettings poly2 = settings_for(FORMAT_POLYRAY, 2);
  const DotPoint origin2{0, 0, 0, 2}, origin1{0, 0, 0, 1};
  const ConnectorCase cases[] = {
      {"narrowing", pov, origin2, {10, 0, 0, 1}, kConeHead + kNarrowing + kTextureTail},
      {"narrowing, vivid", vivid, origin2, {10, 0, 0, 1},
       "cone   { base 0.2 0 0 base_radius 1.989975 apex 10.1 0 0 apex_radius 0.994987 }\n"},
      {"narrowing, polyray", poly1, origin2, {10, 0, 0, 1},
       "object { cone   < 0.2 0 0 >, 1.989975, < 10.1 0 0 >, 0.994987 ZERB_Texture "
       "ZERB_Transform  }\n"},
      {"widening", pov, origin1, {10, 0, 0, 2},
       kConeHead +
           "         translate < -0.994987 0 0 >\n"
           "         scale     < 9.949874 1 1 >\n"
           "         translate < -0.1 0 0 >\n" +
           kTextureTail},
      {"widening, vivid", vivid, origin1, {10, 0, 0, 2},
       "cone   { base -0.1 0 0 base_radius 0.994987 apex 9.8 0 0 apex_radius 1.989975 }\n"},
      {"widening, polyray type 2", poly2, origin1, {10, 0, 0, 2},
       "   object { cone   < -0.1 0 0 >, 0.994987, < 9.8 0 0 >, 1.989975 }\n"},
      {"heading -90", pov, {1, 2, 3, 2}, {1, 2, 13, 1},
       kConeHead + kNarrowing + "         rotate    < 0 -90 0 >\n         translate < 1 2 3 >\n" +
           kTextureTail},
      {"heading -90, vivid", vivid, {1, 2, 3, 2}, {1, 2, 13, 1},
       "cone   { base 1 3.2 2 base_radius 1.989975 apex 1 13.1 2 apex_radius 0.994987 }\n"},
      {"elevation 90, vivid", vivid, origin2, {0, 10, 0, 1},
       "cone   { base 0 0 0.2 base_radius 1.989975 apex 0 0 10.1 apex_radius 0.994987 }\n"},
      {"elevation 90", pov, origin2, {0, 10, 0, 1},
       kConeHead + kNarrowing + "         rotate    < 0 0 90 >\n" + kTextureTail},
      {"elevation 53, polyray type 2", poly2, origin1, {6, 8, 0, 2},
       "   object { cone   < -0.06 -0.08 0 >, 0.994987, < 5.88 7.84 0 >, 1.989975 }\n"},
      // The turn by a little more than 180 degrees leaves negative residues in z.
      {"heading -180, vivid", vivid, origin2, {-10, 0, 0, 1},
       "cone   { base -0.2 -0 0 base_radius 1.989975 apex -10.1 -0 0 apex_radius 0.994987 }\n"},
      {"heading -180, polyray", poly2, origin2, {-10, 0, 0, 1},
       "   object { cone   < -0.2 0 -0 >, 1.989975, < -10.1 0 -0 >, 0.994987 }\n"},
      {"heading -180", pov, origin2, {-10, 0, 0, 1},
       kConeHead + kNarrowing + "         rotate    < 0 -180 0 >\n" + kTextureTail},
      {"pre-texture transforms", settings_for(FORMAT_POVRAY, 1, true), origin2, {10, 0, 0, 1},
       kConeHead + kNarrowing + kPreTextureTransforms + kTextureTail},
      {"pre-texture transforms, vivid", settings_for(FORMAT_VIVID, 1, true), origin2,
       {10, 0, 0, 1},
       "cone   { base 0.2 0 0 base_radius 1.989975 apex 10.1 0 0 apex_radius 0.994987 }\n"},
      {"pre-texture transforms, polyray", settings_for(FORMAT_POLYRAY, 2, true), origin2,
       {10, 0, 0, 1}, "   object { cone   < 0.2 0 0 >, 1.989975, < 10.1 0 0 >, 0.994987 }\n"},
  };
  for (const ConnectorCase& c : cases) {
    EXPECT_EQ(cone_text(c.settings, c.prev, c.cur), c.text) << c.name;
  }
}

const std::string kCylinderHead = "      object {\n         Connector_1\n";

// Steps with no tangent cone, and the cone to a point.
TEST(ConeConnector, OutsideTheConesDomain) {
  const RunSettings pov = settings_for(FORMAT_POVRAY);
  const RunSettings vivid = settings_for(FORMAT_VIVID);
  const RunSettings poly1 = settings_for(FORMAT_POLYRAY, 1);
  // The ring at the point has radius 0.
  const std::string point_head =
      "      object {\n"
      "         quadric { Connector_2 }\n"
      "         clipped_by {\n"
      "            plane { < 1 0 0 > 1.959592 }\n"
      "            plane { < 1 0 0 > 0 inverse }\n"
      "         }\n";
  const ConnectorCase cases[] = {
      {"to a point", pov, {0, 0, 0, 2}, {10, 0, 0, 0},
       point_head +
           "         translate < -1.959592 0 0 >\n"
           "         scale     < 4.898979 1 1 >\n"
           "         translate < -0.4 0 0 >\n"
           "         rotate    < 0 180 0 >\n" +
           kTextureTail},
      {"to a point, vivid", vivid, {0, 0, 0, 2}, {10, 0, 0, 0},
       "cone   { base 0.4 0 0 base_radius 1.959592 apex 10 0 0 apex_radius 0 }\n"},
      {"from a point", pov, {1, 2, 3, 0}, {11, 2, 3, 2},
       point_head +
           "         scale     < 4.898979 1 1 >\n"
           "         translate < 1 2 3 >\n" +
           kTextureTail},
      {"from a point, polyray", poly1, {1, 2, 3, 0}, {11, 2, 3, 2},
       "object { cone   < 1 2 3 >, 0, < 10.6 2 3 >, 1.959592 ZERB_Texture ZERB_Transform  }\n"},
      // A cylinder of the smaller radius, inside the larger sphere.
      {"inside", pov, {0, 0, 0, 5}, {2, 0, 0, 1},
       kCylinderHead + "         scale     < 2 1 1 >\n" + kTextureTail},
      {"inside, length 1", pov, {0, 0, 0, 3}, {1, 0, 0, 1}, kCylinderHead + kTextureTail},
      {"inside, widening", pov, {1, 1, 1, 0.5}, {1, 1, 0, 4},
       kCylinderHead +
           "         scale     < 1 0.5 0.5 >\n"
           "         rotate    < 0 90 0 >\n"
           "         translate < 1 1 1 >\n" +
           kTextureTail},
      {"inside, vivid", vivid, {0, 0, 0, 5}, {2, 0, 0, 1},
       "cone   { base 0 0 0 base_radius 5 apex 2 0 0 apex_radius 1 }\n"},
      {"inside, polyray", poly1, {0, 0, 0, 5}, {2, 0, 0, 1},
       "object { cone < 0 0 0 >, 5, < 2 0 0 >, 1 ZERB_Texture ZERB_Transform  }\n"},
      {"touching from inside", pov, {0, 0, 0, 3}, {2, 0, 0, 1},
       kCylinderHead + "         scale     < 2 1 1 >\n" + kTextureTail},
      {"all but touching", pov, {0, 0, 0, 3.9366544780917025},
       {0.2758418579694003, 0, 0, 3.6608126201223024},
       kCylinderHead + "         scale     < 0.275842 3.660813 3.660813 >\n" + kTextureTail},
      {"touching from inside, vivid", vivid, {0, 0, 0, 3}, {2, 0, 0, 1},
       "cone   { base 0 0 0 base_radius 3 apex 2 0 0 apex_radius 1 }\n"},
      // The substitute of radius 0 would show at unit size in POV-Ray.
      {"a point inside", pov, {0, 0, 0, 5}, {2, 0, 0, 0}, ""},
      {"a point inside, vivid", vivid, {0, 0, 0, 5}, {2, 0, 0, 0},
       "cone   { base 0 0 0 base_radius 5 apex 2 0 0 apex_radius 0 }\n"},
      {"equal centres", pov, {1, 2, 3, 2}, {1.0, 2, 3, 1}, ""},
      {"equal centres, vivid", vivid, {1, 2, 3, 2}, {1.0, 2, 3, 1}, ""},
      {"equal centres, polyray", poly1, {1, 2, 3, 2}, {1.0, 2, 3, 1}, ""},
      // Negative radii follow the formulas while these stay finite.
      {"negative radii", vivid, {0, 0, 0, -1}, {10, 0, 0, -2},
       "cone   { base 0.1 0 0 base_radius 0.994987 apex 10 0 0 apex_radius 1.989975 }\n"},
      // Opposite radii give rings of one size: no finite stretch.
      {"opposite radii", pov, {0, 0, 0, 1}, {10, 0, 0, -1},
       kCylinderHead + "         scale     < 10 -1 -1 >\n" + kTextureTail},
      {"opposite radii, vivid", vivid, {0, 0, 0, 1}, {10, 0, 0, -1},
       "cone   { base 0 0 0 base_radius 1 apex 10 0 0 apex_radius -1 }\n"},
      // Equal radii have no apex at all.
      {"equal radii", pov, {0, 0, 0, 1}, {3, 0, 0, 1},
       kCylinderHead + "         scale     < 3 1 1 >\n" + kTextureTail},
  };
  for (const ConnectorCase& c : cases) {
    EXPECT_EQ(cone_text(c.settings, c.prev, c.cur), c.text) << c.name;
  }
}

TEST(TangentCone, DegenerateSteps) {
  struct Case {
    DotPoint prev, cur;
    double length;
    bool degenerate;
  };
  const Case cases[] = {
      {{0, 0, 0, 2}, {10, 0, 0, 1}, 10, false},
      {{0, 0, 0, 2}, {10, 0, 0, 0}, 10, false},  // to a point
      {{0, 0, 0, 5}, {2, 0, 0, 1}, 2, true},     // inside
      {{0, 0, 0, 3}, {2, 0, 0, 1}, 2, true},     // touching from inside
      {{0, 0, 0, 2}, {0, 0, 0, 1}, 0, true},     // one centre
      {{0, 0, 0, 1}, {0, 0, 0, 1}, 0, true},
      {{0, 0, 0, 1}, {3, 0, 0, 1}, 3, true},     // equal radii
      {{0, 0, 0, 0}, {3, 0, 0, 0}, 3, true},
      {{0, 0, 0, 1}, {10, 0, 0, -1}, 10, true},  // rings of one size
      {{0, 0, 0, -1}, {10, 0, 0, -2}, 10, false},
      {{0, 0, 0, -1}, {1, 0, 0, -3}, 1, true},
      // Just outside touching, but the rings round to one size.
      {{0, 0, 0, 3.9366544780917025}, {0.2758418579694003, 0, 0, 3.6608126201223024},
       0.2758418579694003, true},
  };
  for (const Case& c : cases) {
    const TangentCone t = tangent_cone(c.prev, c.cur, c.length);
    EXPECT_EQ(t.degenerate, c.degenerate)
        << c.prev.radius << " to " << c.cur.radius << " over " << c.length;
  }
}

// ---- The geometry of the written cone ----

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(Vec a) { return std::sqrt(dot(a, a)); }
Vec unit(Vec a) { return (1.0 / norm(a)) * a; }

// An end circle of the frustum: its centre and one point of its rim. The rim points
// of the two circles lie on one line of the cone's side.
struct Circle {
  Vec centre, rim;
};

// POV-Ray's rotate, about Y then about Z (the connector writers use no other).
Vec rotate(Vec p, Vec angles) {
  EXPECT_EQ(angles.x, 0.0);
  const double d = std::atan(1.0) / 45.0;
  const double h = angles.y * d, e = angles.z * d;
  p = {p.x * std::cos(h) + p.z * std::sin(h), p.y, -p.x * std::sin(h) + p.z * std::cos(h)};
  return {p.x * std::cos(e) - p.y * std::sin(e), p.x * std::sin(e) + p.y * std::cos(e), p.z};
}

// Applies the POV-Ray object's transforms to the circles where its planes cut the
// double cone y^2 + z^2 = x^2. Returns them as (plane's circle, inverse plane's).
std::pair<Circle, Circle> circles_of_povray(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::vector<Circle> circles;
  bool transforms = false;
  while (std::getline(lines, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::string l = line.substr(start);
    Vec v;
    double d;
    if (std::sscanf(l.c_str(), "plane { < 1 0 0 > %lf", &d) == 1) {
      // A rim point off both axes, so that every scale factor shows.
      circles.push_back({{d, 0, 0}, {d, d * std::cos(1.0), d * std::sin(1.0)}});
    } else if (l == "}") {
      transforms = true;
    } else if (transforms && std::sscanf(l.c_str(), "translate < %lf %lf %lf >", &v.x, &v.y,
                                         &v.z) == 3) {
      for (Circle& c : circles) c = {c.centre + v, c.rim + v};
    } else if (transforms &&
               std::sscanf(l.c_str(), "scale < %lf %lf %lf >", &v.x, &v.y, &v.z) == 3) {
      for (Circle& c : circles) {
        c.centre = {c.centre.x * v.x, c.centre.y * v.y, c.centre.z * v.z};
        c.rim = {c.rim.x * v.x, c.rim.y * v.y, c.rim.z * v.z};
      }
    } else if (transforms &&
               std::sscanf(l.c_str(), "rotate < %lf %lf %lf >", &v.x, &v.y, &v.z) == 3) {
      for (Circle& c : circles) c = {rotate(c.centre, v), rotate(c.rim, v)};
    }
  }
  EXPECT_EQ(circles.size(), 2u) << text;
  if (circles.size() != 2) return {};
  return {circles[0], circles[1]};
}

// The base and apex circles of a Vivid or PolyRay cone, with rims on one side line.
std::pair<Circle, Circle> circles_of_primitive(const std::string& text, OutputFormat format) {
  Vec b, a;
  double rb = 0, ra = 0;
  int n = 0;
  if (format == FORMAT_VIVID) {
    n = std::sscanf(text.c_str(),
                    "cone { base %lf %lf %lf base_radius %lf apex %lf %lf %lf apex_radius %lf",
                    &b.x, &b.z, &b.y, &rb, &a.x, &a.z, &a.y, &ra);
  } else {
    // A type 2 union may put its operator first.
    n = std::sscanf(text.c_str(), " object { cone < %lf %lf %lf >, %lf, < %lf %lf %lf >, %lf",
                    &b.x, &b.y, &b.z, &rb, &a.x, &a.y, &a.z, &ra);
  }
  EXPECT_EQ(n, 8) << text;
  const Vec axis = unit(a - b);
  // Any direction across the axis.
  const Vec across = unit(std::fabs(axis.x) < 0.9 ? cross(axis, {1, 0, 0})
                                                  : cross(axis, {0, 1, 0}));
  return {{b, b + rb * across}, {a, a + ra * across}};
}

// How far the circle is from lying on the sphere: its plane must be across the
// line of centres, and its rim on the sphere.
double off_sphere(const Circle& c, const Circle& other, const DotPoint& sphere) {
  const Vec centre{sphere.x, sphere.y, sphere.z};
  const Vec axis = unit(other.centre - c.centre);
  const double across_axis = norm(cross(c.centre - centre, axis));
  const double rim = std::fabs(norm(c.rim - centre) - sphere.radius);
  return std::max(across_axis, rim);
}

// The cosine between the cone's side and the sphere's radius at the rim: 0 when the
// side touches the sphere there.
double off_tangent(const Circle& c, const Circle& other, const DotPoint& sphere) {
  const Vec centre{sphere.x, sphere.y, sphere.z};
  return std::fabs(dot(unit(other.rim - c.rim), unit(c.rim - centre)));
}

// Both end circles lie on their spheres and the side touches both, as far as nine
// decimals tell, for steps of every direction and both kinds of radii.
TEST(ConeConnector, WrittenConeTouchesBothSpheres) {
  uint64_t state = 0x2545F4914F6CDD1Dull;  // fixed seed
  auto uniform = [&state](double lo, double hi) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  const OutputFormat formats[] = {FORMAT_POVRAY, FORMAT_VIVID, FORMAT_POLYRAY};
  int steps = 0;
  while (steps < 300) {
    const DotPoint prev{uniform(-10, 10), uniform(-10, 10), uniform(-10, 10),
                        uniform(0.2, 3)};
    Vec dir{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    // Some steps along the axes and planes, where the angles take their fixed values.
    if (steps % 5 == 0) dir.x = 0;
    if (steps % 7 == 0) dir.z = 0;
    if (norm(dir) < 0.1) continue;
    const Vec to = uniform(1, 15) * unit(dir);
    const DotPoint cur{prev.x + to.x, prev.y + to.y, prev.z + to.z, uniform(0.2, 3)};
    const double length = measure_step(prev, cur).length;
    const double diff = std::fabs(prev.radius - cur.radius);
    if (diff < 0.1 || diff > 0.8 * length) continue;
    ++steps;
    for (OutputFormat f : formats) {
      const std::string text = cone_text(settings_for(f, 2, false, 9), prev, cur);
      SCOPED_TRACE(text);
      const auto [first, second] = f == FORMAT_POVRAY ? circles_of_povray(text)
                                                      : circles_of_primitive(text, f);
      // The plane keeps the big ring; the base is always prev's circle.
      const bool narrowing = prev.radius > cur.radius;
      const Circle at_prev = f == FORMAT_POVRAY && !narrowing ? second : first;
      const Circle at_cur = f == FORMAT_POVRAY && !narrowing ? first : second;
      const TangentCone c = tangent_cone(prev, cur, length);
      // Nine decimals per number; the axial stretch multiplies the error of the
      // first translate.
      const double tolerance = 1e-8 * (4 + c.axial_scale);
      const double s = std::max(off_sphere(at_prev, at_cur, prev),
                                off_sphere(at_cur, at_prev, cur));
      const double t = std::max(off_tangent(at_prev, at_cur, prev),
                                off_tangent(at_cur, at_prev, cur));
      EXPECT_LT(s, tolerance);
      EXPECT_LT(t, tolerance);
    }
  }
}

}  // namespace
}  // namespace zerb
