// The scene languages' sink: the standalone head, the comment box, the declarations
// and the names, the shapes (formatted on threads where they may be), the close and
// the standalone tail, in that order.
#include "text/text_sink.h"

#include "text/shape_writer.h"
#include "text/standalone.h"
#include "text/view_framing.h"

namespace zerb {

namespace {

class TextSink final : public ShapeSink {
 public:
  TextSink(const RunSettings& s, const PassSetup& setup, OutStream& scene,
           std::unique_ptr<SceneText> text)
      : s_(s), scene_(scene), value_low_(setup.value_low), value_high_(setup.value_high),
        text_(std::move(text)), shapes_(s, setup.shape_plan, *text_, scene), framing_(s.view) {
    key_.low = setup.value_low;
    key_.high = setup.value_high;
  }

  bool needs_breaks() const override { return text_->uses_blank_lines(); }

  void begin(const DotPoint& first, bool has_breaks) override {
    frame(first);
    key_.groups = 1;
    if (s_.standalone) write_standalone_head(scene_, s_, value_low_, value_high_);
    text_->banner();
    if (!s_.no_declarations && !s_.bounds_only) text_->declarations();
    if (s_.standalone) write_standalone_names(scene_, s_);
    text_->open(first, has_breaks);
  }

  void sphere(const DotPoint& d) override {
    frame(d);
    shapes_.sphere(d);
  }

  void step(const DotPoint& prev, const DotPoint& cur, StepPlace place) override {
    // Under /co cur may have no sphere of its own; the dot before it was framed.
    frame(cur);
    // The cylinder keeps the first dot's radius up to the second dot's centre.
    if (s_.cylinders_only) frame(cur.x, cur.y, cur.z, prev.radius);
    shapes_.step(prev, cur, place);
  }

  void group_break(const SceneExtents& ended, const DotPoint& next) override {
    shapes_.close_group(ended);
    shapes_.open_group();
    ++key_.groups;
    frame(next);
  }

  Collapse end(const SceneExtents& group, const SceneExtents& scene, bool has_breaks) override {
    shapes_.finish();
    text_->close(group, scene, has_breaks);
    if (s_.standalone) write_standalone_tail(scene_, s_, framing_, key_);
    return shapes_.collapse();
  }

 private:
  // A dot the standalone camera frames; without a camera nothing needs it. The
  // framing keeps the least and greatest reach: a dot framed twice counts once.
  void frame(double x, double y, double z, double radius) {
    if (s_.standalone) framing_.add(x, y, z, radius);
  }
  void frame(const DotPoint& d) {
    frame(d.x, d.y, d.z, d.radius);
    // A key shows the palette colours the scene drew.
    if (s_.legend) key_.add_entry(d.color_entry);
  }

  const RunSettings& s_;
  OutStream& scene_;  // the standalone pieces go around the language's text
  const double value_low_, value_high_;  // what the colour map's ends stand for
  const std::unique_ptr<SceneText> text_;
  ShapeWriter shapes_;   // the spheres, connectors and group breaks go through it
  ViewFraming framing_;  // what the standalone camera frames: every dot placed
  PictureKey key_;       // what the picture's legend shows
};

}  // namespace

std::unique_ptr<ShapeSink> make_text_sink(const RunSettings& s, const PassSetup& setup,
                                          OutStream& scene, std::unique_ptr<SceneText> text) {
  return std::make_unique<TextSink>(s, setup, scene, std::move(text));
}

}  // namespace zerb
