// The page's sink: every call passed on to the mesh's sink, every dot framed and its
// colour's entry noted for the legend, the page written once the mesh is whole.
#include "web/page_sink.h"

#include <optional>

#include "color/color.h"
#include "text/standalone.h"
#include "text/view_framing.h"
#include "web/page_writer.h"
#include "writers/spool.h"

namespace zerb {

namespace {

// The mesh's floats are not rounded to the run's decimals: the framing allows for
// the least rounding there is.
constexpr int kFramingDecimals = 9;

class PageSink final : public ShapeSink {
 public:
  PageSink(const RunSettings& s, const PassSetup& setup, OutStream& page,
           const MeshSinkMaker& make_mesh_sink)
      : s_(s), setup_(setup), page_(page), mesh_(make_mesh_sink(spool_.stream())),
        framing_(s.view), types_seen_(type_palette().size(), false) {}

  bool needs_breaks() const override { return mesh_->needs_breaks(); }

  void begin(const DotPoint& first, bool has_breaks) override {
    frame(first);
    mesh_->begin(first, has_breaks);
  }

  void sphere(const DotPoint& d) override {
    frame(d);
    mesh_->sphere(d);
  }

  void step(const DotPoint& prev, const DotPoint& cur, StepPlace place) override {
    frame(cur);
    // The cylinder keeps the first dot's radius up to the second dot's centre.
    if (s_.cylinders_only) framing_.add(cur.x, cur.y, cur.z, prev.radius);
    mesh_->step(prev, cur, place);
  }

  void group_break(const SceneExtents& ended, const DotPoint& next) override {
    frame(next);
    mesh_->group_break(ended, next);
  }

  Collapse end(const SceneExtents& group, const SceneExtents& scene, bool has_breaks) override {
    const Collapse collapse = mesh_->end(group, scene, has_breaks);
    mesh_.reset();
    const uint64_t size = spool_.settle();
    write_page(page_, content(), spool_.fd(), size);
    return collapse;
  }

 private:
  void frame(const DotPoint& d) {
    framing_.add(d.x, d.y, d.z, d.radius);
    if (s_.color == ColorMode::kType && d.color_entry >= 0 &&
        static_cast<size_t>(d.color_entry) < types_seen_.size()) {
      types_seen_[static_cast<size_t>(d.color_entry)] = true;
    }
  }

  PageContent content() const {
    PageContent page{.title = page_title(s_),
                     .view = frame_view(framing_, kFramingDecimals),
                     .axes = framing_.axes(),
                     .legend = {}};
    if (s_.color == ColorMode::kValue) {
      const std::optional<Colormap> map = colormap_named(s_.colormap);
      page.legend.kind = PageLegend::Kind::kValue;
      page.legend.map_name = s_.colormap;
      if (map) {
        const auto colors = colormap_table(*map);
        page.legend.map_colors.assign(colors.begin(), colors.end());
      }
      page.legend.low = setup_.value_low;
      page.legend.high = setup_.value_high;
    } else if (s_.color == ColorMode::kType) {
      page.legend.kind = PageLegend::Kind::kType;
      for (size_t i = 0; i < types_seen_.size(); ++i) {
        if (types_seen_[i]) page.legend.type_entries.push_back(static_cast<int>(i));
      }
    }
    return page;
  }

  const RunSettings& s_;
  const PassSetup setup_;
  OutStream& page_;
  Spool spool_;  // the mesh, until the page is written around it
  std::unique_ptr<ShapeSink> mesh_;
  ViewFraming framing_;
  std::vector<bool> types_seen_;  // by the type palette's entries
};

}  // namespace

std::string page_title(const RunSettings& s) {
  if (s.object_name != RunSettings{}.object_name) return s.object_name;
  if (s.input_name == "-") return "standard input";
  const size_t slash = s.input_name.find_last_of('/');
  return slash == std::string::npos ? s.input_name : s.input_name.substr(slash + 1);
}

std::unique_ptr<ShapeSink> make_page_sink(const RunSettings& s, const PassSetup& setup,
                                          OutStream& page, const MeshSinkMaker& make_mesh_sink) {
  return std::make_unique<PageSink>(s, setup, page, make_mesh_sink);
}

}  // namespace zerb
