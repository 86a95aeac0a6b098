// POV-Ray 3.7 text.
#include "scene/language.h"

namespace zerb {

namespace {

class Pov37Text final : public SceneText {
 public:
  Pov37Text(const RunContext& /*ctx*/, OutStream& /*out*/) {}
  void banner() override {}
  void declarations() override {}
  void open(const DotPoint&, bool) override {}
  void sphere(const DotPoint&) override {}
  void connector(const DotPoint&, const DotPoint&, const StepShape&, bool) override {}
  void close_group(const SceneExtents&) override {}
  void open_group() override {}
  void close(const SceneExtents&, const SceneExtents&, bool) override {}
};

}  // namespace

std::unique_ptr<SceneText> make_pov37_text(const RunContext& ctx, OutStream& out) {
  return std::make_unique<Pov37Text>(ctx, out);
}

}  // namespace zerb
