// POV-Ray 3.7 text: one declared union of native spheres, cylinders and cones with
// comma vectors and the texture given once, under the language version it needs,
// giving the including scene its own version back at the end. Nothing here is
// bounded by hand: POV-Ray bounds native primitives itself, and faster.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <unordered_map>

#include "text/language.h"
#include "text/paint.h"
#include "text/banner.h"
#include "writers/text_cursor.h"

namespace zerb {

namespace {

constexpr std::string_view kVersionSet =
    "#declare ZERB_Version = version;\n"
    "#version 3.7;\n"
    "\n";
constexpr std::string_view kVersionBack =
    "#version ZERB_Version;\n"
    "#undef ZERB_Version\n";

// The classic texture's colour in the linear light of an assumed_gamma 1.0 scene,
// so that it looks the same there; srgb would need the gamma set before it.
constexpr std::string_view kTexture =
    "#declare ZERB_Texture =\n"
    "   texture {\n"
    "      pigment { color rgb <0.270498, 0.147027, 0.016807> }\n"
    "      finish { ambient 0.2 diffuse 0.7 }\n"
    "   }\n"
    "\n";
constexpr std::string_view kTransformValues =
    "#declare transx1 = 0;\n"
    "#declare transy1 = 0;\n"
    "#declare transz1 = 0;\n"
    "\n"
    "#declare transx2 = 0;\n"
    "#declare transy2 = 0;\n"
    "#declare transz2 = 0;\n"
    "\n"
    "#declare scalex1 = 1;\n"
    "#declare scaley1 = 1;\n"
    "#declare scalez1 = 1;\n"
    "\n";
constexpr std::string_view kTransforms =
    "   translate <transx1, transy1, transz1>\n"
    "   scale <scalex1, scaley1, scalez1>\n"
    "   translate <transx2, transy2, transz2>\n";

// Fixed text around the numbers of one item, at most, and around a colour.
constexpr size_t kItemTextRoom = 64;
constexpr size_t kPaintTextRoom = 160 + 80;  // the texture's name has 80 characters at most
// Numbers of a colour's gradient along a connector.
constexpr size_t kGradientNumbers = 7;
// Decimals of a gradient's place: a detail of the texture, as fine as the default
// precision of the shapes.
constexpr int kGradientPrecision = 6;
// Colours under --color rgb declared as they come, at most; later ones are written
// where they are used.
constexpr size_t kMostDeclaredColors = 4096;

// The text of one written number.
struct NumberText {
  const char* begin;
  const char* end;
};

// Written numbers are compared as the values POV-Ray reads: -0 is 0.
bool is_zero_text(NumberText n) {
  const char* b = n.begin;
  if (n.end - b == 2 && *b == '-') ++b;
  return n.end - b == 1 && *b == '0';
}

bool same_value(NumberText a, NumberText b) {
  const size_t size = static_cast<size_t>(a.end - a.begin);
  if (size == static_cast<size_t>(b.end - b.begin) && std::memcmp(a.begin, b.begin, size) == 0) {
    return true;
  }
  return is_zero_text(a) && is_zero_text(b);
}

// The texts of a written vector's three numbers.
struct VectorText {
  NumberText x, y, z;
};

bool same_point(const VectorText& a, const VectorText& b) {
  return same_value(a.x, b.x) && same_value(a.y, b.y) && same_value(a.z, b.z);
}

// One item, formatted straight into the stream's buffer. The item stands only once
// kept: what POV-Ray would refuse or draw as nothing is judged on the numbers as
// written, after rounding.
class ItemText : public TextCursor {
 public:
  ItemText(OutStream& out, size_t numbers, bool painted = false)
      : TextCursor(out, kItemTextRoom + (painted ? kPaintTextRoom : 0),
                   numbers + (painted ? kGradientNumbers : 0)) {}

  NumberText value(double v, int p) {
    const char* begin = number(v, p);
    return {begin, at()};
  }

  // "<x, y, z>".
  VectorText vector(double x, double y, double z, int p) {
    VectorText v;
    put('<');
    v.x = value(x, p);
    text(", ");
    v.y = value(y, p);
    text(", ");
    v.z = value(z, p);
    put('>');
    return v;
  }
};

// How an item is coloured: one colour, by its entry among the declared ones (or,
// with no entry, written out), or a gradient from one dot's colour to the other's.
struct ItemPaint {
  bool gradient = false;
  int entry = -1, end_entry = -1;
  Srgb color, end_color;
  DotPoint from;            // the gradient's dots: its colours run between their centres
  double dx = 0, dy = 0, dz = 0, length = 0;
};

// Keys the colours under --color rgb by their bits.
struct SrgbHash {
  size_t operator()(const Srgb& c) const {
    uint32_t r, g, b;
    std::memcpy(&r, &c.r, 4);
    std::memcpy(&g, &c.g, 4);
    std::memcpy(&b, &c.b, 4);
    return (size_t{r} * 0x9E3779B1u) ^ (size_t{g} * 0x85EBCA77u) ^ (size_t{b} * 0xC2B2AE3Du);
  }
};

class Pov37Text final : public SceneText {
 public:
  Pov37Text(const RunSettings& s, OutStream& out)
      : s_(s), out_(out), first_out_(&first_items_), item_out_(&item_text_),
        painted_(s_.color != ColorMode::kNone),
        // Runs of one colour share a texture: their state goes from shape to shape.
        runs_(s_.color == ColorMode::kChain || s_.color == ColorMode::kType ||
              s_.color == ColorMode::kRgb) {}

  void banner() override {
    out_.write(kBlockRule);
    out_.write(kBlockTitle);
    out_.write(kBlockRule);
    out_.put('\n');
    // Under bounds_only the file is one comment and needs no version.
    if (!s_.bounds_only) out_.write(kVersionSet);
  }

  void declarations() override {
    out_.write(kTexture);
    if (s_.pre_texture_transforms) out_.write(kTransformValues);
  }

  void open(const DotPoint& first, bool /*has_blank_lines*/) override {
    first_ = first;
    if (s_.bounds_only) return;
    const std::vector<Srgb> listed = listed_colors(s_);
    for (size_t i = 0; i < listed.size(); ++i) declare_color(out_, static_cast<int>(i), listed[i]);
    if (!listed.empty()) out_.put('\n');
    // Coloured runs can make the object one union of them, known only at the end.
    if (runs_) object_head("union");
    if (!s_.connectors_only) sphere(first);
  }

  void sphere(const DotPoint& d) override {
    const int p = s_.precision;
    const ItemPaint paint = painted_ ? paint_of(d) : ItemPaint{};
    ItemText t(target(), 4, painted_ && !runs_);
    t.text("   sphere { ");
    t.vector(d.x, d.y, d.z, p);
    t.text(", ");
    if (is_zero_text(t.value(std::fabs(d.radius), p))) {
      if (d.radius != 0.0) collapse_.count_sizes(collapse_.spheres, p, d.radius);
      return;
    }
    finish_item(t, paint);
  }

  void cylinder(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& g,
                StepPlace /*place*/) override {
    end_to_end("   cylinder { ", prev, std::fabs(prev.radius), cur, -1.0, prev, cur, g);
  }

  void cone(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& g,
            const TangentCone& c, StepPlace place) override {
    if (prev.radius < 0.0 || cur.radius < 0.0) {
      // Drawn between the spheres of |r|, whose step may have another shape.
      DotPoint a = prev, b = cur;
      a.radius = std::fabs(a.radius);
      b.radius = std::fabs(b.radius);
      write_step(*this, a, b, s_.cylinders_only, place);
      return;
    }
    // One sphere holds the other: it covers the step.
    if (c.degenerate) return;
    // The two circles where the cone touches the spheres, along the step.
    const double l = g.length;
    const double ux = g.dx / l, uy = g.dy / l, uz = g.dz / l;
    DotPoint base, apex;
    if (c.narrowing) {
      base = {prev.x + ux * c.big_offset, prev.y + uy * c.big_offset,
              prev.z + uz * c.big_offset, c.big_ring_radius};
      apex = {cur.x + ux * c.small_offset, cur.y + uy * c.small_offset,
              cur.z + uz * c.small_offset, c.small_ring_radius};
    } else {
      base = {prev.x - ux * c.small_offset, prev.y - uy * c.small_offset,
              prev.z - uz * c.small_offset, c.small_ring_radius};
      apex = {cur.x - ux * c.big_offset, cur.y - uy * c.big_offset,
              cur.z - uz * c.big_offset, c.big_ring_radius};
    }
    end_to_end("   cone { ", base, base.radius, apex, apex.radius, prev, cur, g);
  }

  void close_group(const SceneExtents& /*group*/) override {}
  void open_group() override {}

  // Once two items have made the object a union, each item stands alone, unless
  // runs of one colour tie them together.
  std::unique_ptr<SceneText> fork(OutStream& out) const override {
    if (items_ < 2 || runs_) return nullptr;
    auto copy = std::make_unique<Pov37Text>(s_, out);
    copy->items_ = items_;
    return copy;
  }

  void close(const SceneExtents& /*group*/, const SceneExtents& scene,
             bool /*has_blank_lines*/) override {
    if (!s_.bounds_only && runs_) {
      end_run();
      // The union was opened before its entries were known: empty spheres make
      // up the two it needs.
      for (; entries_ < 2; ++entries_) write_empty_sphere();
    }
    if (!s_.bounds_only) {
      if (items_ < 2 && !runs_) {
        // A union needs two items: one stands alone, and with none an empty
        // sphere keeps the object declared.
        object_head("object");
        if (items_ == 0) {
          write_empty_sphere();
        } else {
          write_waiting();
        }
      }
      if (s_.pre_texture_transforms) out_.write(kTransforms);
      out_.write("   texture { ");
      out_.write(s_.texture_name);
      out_.write(" }\n}\n\n");
    }
    if (s_.bounds || s_.bounds_only) {
      write_extents_summary(out_, "   // ZERB Extents:\n", scene, s_.precision);
    }
    if (!s_.bounds_only) {
      if (s_.bounds) out_.put('\n');
      out_.write(kVersionBack);
    }
  }

 private:
  // The first two items wait until it is known whether the object is a union; under
  // runs, each item waits for its run.
  OutStream& target() {
    if (runs_) return item_out_;
    return items_ < 2 ? first_out_ : out_;
  }

  void write_empty_sphere() {
    ItemText t(out_, 3);
    t.text("   sphere { ");
    t.vector(first_.x, first_.y, first_.z, s_.precision);
    t.text(", 0 }\n");
    t.keep();
  }

  // "#declare ZERB_Color_N = rgb <...>;" and the run's texture in it.
  void declare_color(OutStream& out, int entry, const Srgb& c) {
    out.write("#declare ");
    write_color_name(out, entry);
    out.write(" = rgb <");
    write_channels(out, c, true, ", ");
    out.write(">;\n#declare ");
    write_paint_name(out, entry);
    out.write(" = texture { ");
    out.write(s_.texture_name);
    out.write(" pigment { ");
    write_color_name(out, entry);
    out.write(" } }\n");
  }

  // The entry of `d`'s colour: listed, declared before (rgb), declared now, or
  // none once the table is full.
  int entry_of(const DotPoint& d) {
    if (s_.color != ColorMode::kRgb) return d.color_entry;
    if (const auto found = declared_.find(d.color); found != declared_.end()) return found->second;
    if (declared_.size() == kMostDeclaredColors) return -1;
    const int entry = static_cast<int>(declared_.size());
    declared_.emplace(d.color, entry);
    // Between two entries of the union or inside a run (a run's waiting first item
    // does not use it): a declaration may stand anywhere before its first use.
    declare_color(out_, entry, d.color);
    return entry;
  }

  ItemPaint paint_of(const DotPoint& d) {
    ItemPaint paint;
    paint.entry = entry_of(d);
    paint.color = d.color;
    return paint;
  }

  ItemPaint paint_between(const DotPoint& from, const DotPoint& to, const ConnectorGeometry& g) {
    ItemPaint paint = paint_of(from);
    if (to.color == from.color) return paint;
    paint.gradient = true;
    paint.end_entry = entry_of(to);
    paint.end_color = to.color;
    paint.from = from;
    paint.dx = g.dx;
    paint.dy = g.dy;
    paint.dz = g.dz;
    paint.length = g.length;
    return paint;
  }

  // A colour where the texture names one: its declared name, or written out.
  static void color_text(ItemText& t, int entry, const Srgb& c) {
    if (entry >= 0) {
      t.text("ZERB_Color_");
      t.number(entry, 0);
      return;
    }
    const LinearRgb l = to_linear(c);
    t.text("rgb <");
    t.number(l.r, 6);
    t.text(", ");
    t.number(l.g, 6);
    t.text(", ");
    t.number(l.b, 6);
    t.put('>');
  }

  // " texture { ... }" of an item, before its closing brace. A gradient runs along
  // the step from one dot's centre to the other's; its triangle wave mirrors it on
  // both sides, so no jump of colour shows beyond the dots.
  void paint_text(ItemText& t, const ItemPaint& paint) {
    if (!paint.gradient && paint.entry >= 0) {
      t.text(" texture { ZERB_Paint_");
      t.number(paint.entry, 0);
      t.text(" }");
      return;
    }
    t.text(" texture { ");
    t.text(s_.texture_name);
    t.text(" pigment { ");
    if (!paint.gradient) {
      color_text(t, paint.entry, paint.color);
      t.text(" } }");
      return;
    }
    const int q = kGradientPrecision;
    t.text("gradient <");
    t.number(paint.dx, q);
    t.text(", ");
    t.number(paint.dy, q);
    t.text(", ");
    t.number(paint.dz, q);
    t.text("> triangle_wave color_map { [0 ");
    color_text(t, paint.entry, paint.color);
    t.text("] [1 ");
    color_text(t, paint.end_entry, paint.end_color);
    t.text("] } scale ");
    t.number(2 * paint.length, q);
    t.text(" translate ");
    t.vector(paint.from.x, paint.from.y, paint.from.z, q);
    t.text(" } }");
  }

  // Ends an item whose shape stands: its colour and closing brace, then where it goes.
  void finish_item(ItemText& t, const ItemPaint& paint, std::string_view end = " }\n") {
    if (painted_ && !runs_) paint_text(t, paint);
    t.text(end);
    t.keep();
    if (!runs_) {
      kept();
      return;
    }
    item_out_.flush();
    add_to_run(paint);
    item_text_.clear();
  }

  // Under runs: consecutive items of one colour share a union and its texture; a
  // run of one item, or an item with a gradient, takes the texture itself. The
  // first item of a run waits until a second one comes.
  void add_to_run(const ItemPaint& paint) {
    const bool same = !paint.gradient && run_items_ > 0 && paint.entry == run_paint_.entry &&
                      paint.color == run_paint_.color;
    if (!same) end_run();
    if (paint.gradient) {
      write_alone(item_text_, paint);
      return;
    }
    if (run_items_ == 0) {
      run_paint_ = paint;
      run_first_ = item_text_;
    } else {
      if (run_items_ == 1) {
        out_.write("   union {\n");
        out_.write(run_first_);
        ++entries_;
      }
      out_.write(item_text_);
    }
    ++run_items_;
  }

  // An item that stands with a texture of its own: its text with the texture before
  // the closing brace.
  void write_alone(const std::string& text, const ItemPaint& paint) {
    const size_t brace = text.rfind(" }\n");
    out_.write(std::string_view(text).substr(0, brace));
    ItemText t(out_, 0, true);
    paint_text(t, paint);
    t.text(" }\n");
    t.keep();
    ++entries_;
  }

  void end_run() {
    if (run_items_ == 1) write_alone(run_first_, run_paint_);
    if (run_items_ > 1) {
      ItemText t(out_, 0, true);
      t.text("  ");
      paint_text(t, run_paint_);
      t.text("\n   }\n");
      t.keep();
    }
    run_items_ = 0;
  }

  void kept() {
    if (items_ == 2 || ++items_ != 2) return;
    object_head("union");
    write_waiting();
  }

  void write_waiting() {
    first_out_.flush();
    out_.write(first_items_);
  }

  void object_head(std::string_view kind) {
    out_.write("#declare ");
    out_.write(s_.object_name);
    out_.write(" = ");
    out_.write(kind);
    out_.write(" {\n");
  }

  // A cylinder (`end_radius` below 0) or a cone from one end to the other; none
  // where the ends are written as one point or the radius is written as 0. Its
  // colours are those of the step from `from` to `to`, measured as `g`.
  void end_to_end(std::string_view head, const DotPoint& a, double a_radius,
                  const DotPoint& b, double end_radius, const DotPoint& from, const DotPoint& to,
                  const ConnectorGeometry& g) {
    const int p = s_.precision;
    const bool cone = end_radius >= 0.0;
    const ItemPaint paint = painted_ ? paint_between(from, to, g) : ItemPaint{};
    ItemText t(target(), 8, painted_ && !runs_);
    t.text(head);
    const VectorText a_text = t.vector(a.x, a.y, a.z, p);
    t.text(", ");
    NumberText ra{};
    if (cone) {
      ra = t.value(a_radius, p);
      t.text(", ");
    }
    const VectorText b_text = t.vector(b.x, b.y, b.z, p);
    if (same_point(a_text, b_text)) {
      // The step has a length (a step of none writes no connector), lost to the rounding.
      const auto alike = [](double u, double v, int q) { return u == v || rounds_same(u, v, q); };
      collapse_.count(collapse_.connectors, p, [&](int q) {
        return alike(a.x, b.x, q) && alike(a.y, b.y, q) && alike(a.z, b.z, q);
      });
      return;
    }
    t.text(", ");
    const double rb_value = cone ? end_radius : a_radius;
    if (is_zero_text(t.value(rb_value, p)) && (!cone || is_zero_text(ra))) {
      // Lost to the rounding, unless the connector had no size to begin with.
      const double ra_value = cone ? a_radius : 0.0;
      if (rb_value != 0.0 || ra_value != 0.0) {
        collapse_.count(collapse_.connectors, p, [&](int q) {
          return (rb_value == 0.0 || rounds_to_zero(rb_value, q)) &&
                 (ra_value == 0.0 || rounds_to_zero(ra_value, q));
        });
      }
      return;
    }
    t.text(" open");
    finish_item(t, paint);
  }

  const RunSettings& s_;
  OutStream& out_;
  DotPoint first_;
  int items_ = 0;               // items kept so far, counted up to 2
  std::string first_items_;     // the first items' text while they wait
  OutStream first_out_;         // writes into first_items_
  std::string item_text_;       // under runs, the item being written
  OutStream item_out_;          // writes into item_text_
  const bool painted_;          // --color
  const bool runs_;             // items of one colour grouped in runs
  std::unordered_map<Srgb, int, SrgbHash> declared_;  // under rgb, the colours declared
  ItemPaint run_paint_;         // the run's colour
  std::string run_first_;       // its first item while it is alone
  int64_t run_items_ = 0;
  int entries_ = 0;             // entries of the union under runs, counted up to 2
};

}  // namespace

std::unique_ptr<SceneText> make_pov37_text(const RunSettings& s, OutStream& out) {
  return std::make_unique<Pov37Text>(s, out);
}

}  // namespace zerb
