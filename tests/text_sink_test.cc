// Tests of the scene languages' sink: the standalone camera frames every dot the
// scene places, whether or not its sphere is drawn.
#include "text/text_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "pass_util.h"

namespace zerb {
namespace {

// The standalone scene's camera, lights and object: what the framing decides.
std::string camera_of(const std::string& scene) {
  const size_t at = scene.find("camera {");
  EXPECT_NE(at, std::string::npos) << scene;
  return at == std::string::npos ? "" : scene.substr(at);
}

TEST(TextSink, TheCameraFramesEveryDotPlaced) {
  struct Case {
    const char* name;
    const char* dots;
    void (*set)(RunSettings&);
    const char* drawn;  // the same reach, every dot's sphere drawn
  };
  const Case cases[] = {
      {"/m /co: a group of one dot, without a connector", "0 0 0 1\n1 0 0 1\n\n50 0 0 1\n",
       [](RunSettings& s) { s.multiple_composites = s.connectors_only = true; },
       "0 0 0 1\n1 0 0 1\n\n50 0 0 1\n"},
      {"/co: the connectors' ends", "0 0 0 1\n5 0 0 2\n9 3 0 1\n",
       [](RunSettings& s) { s.connectors_only = true; }, "0 0 0 1\n5 0 0 2\n9 3 0 1\n"},
      {"/c1 /co: a cylinder keeps its first radius up to the second centre",
       "0 0 0 3\n10 0 0 1\n",
       [](RunSettings& s) { s.cylinders_only = s.connectors_only = true; },
       "0 0 0 3\n10 0 0 3\n"},
  };
  for (const Case& c : cases) {
    RunSettings drawn;
    drawn.standalone = true;
    drawn.quiet = true;
    RunSettings s = drawn;
    c.set(s);
    EXPECT_EQ(camera_of(run_pass(c.dots, s).scene), camera_of(run_pass(c.drawn, drawn).scene))
        << c.name;
  }
}

}  // namespace
}  // namespace zerb
