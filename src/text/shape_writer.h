// The scene's spheres, connectors and group breaks, written in the pass's order,
// on more than one core where the language and the scene's target allow.
#ifndef ZERB_TEXT_SHAPE_WRITER_H_
#define ZERB_TEXT_SHAPE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "color/color.h"
#include "common/out_stream.h"
#include "common/settings.h"
#include "input/dot.h"
#include "pass/shape_sink.h"
#include "text/language.h"
#include "writers/bounds.h"
#include "writers/collapse.h"
#include "writers/ordered_pieces.h"

namespace zerb {

class ShapeWriter : private OrderedPieces::Work {
 public:
  // Writes through `text` (which writes to `scene`) until `text` can be forked,
  // then through forks of it, a chunk of shapes each, into `scene` in order.
  ShapeWriter(const RunSettings& s, const ShapePlan& plan, SceneText& text, OutStream& scene);
  ShapeWriter(const ShapeWriter&) = delete;
  ShapeWriter& operator=(const ShapeWriter&) = delete;
  // Ends the threads; shapes not yet in the scene are dropped.
  ~ShapeWriter() override;

  void sphere(const DotPoint& d);
  void step(const DotPoint& prev, const DotPoint& cur, StepPlace place);
  void close_group(const SceneExtents& group);
  void open_group();

  // Returns once every shape is in the scene; rethrows what a thread failed with.
  void finish();
  // The shapes that the rounding destroyed, by `text` and its forks.
  Collapse collapse() const;

 private:
  enum Kind : uint8_t { kSphere, kStep, kCloseGroup, kOpenGroup };
  // A dot as a chunk keeps it: its colour, where the run has one, apart.
  struct Place {
    double x, y, z, radius;
  };
  struct Paint {
    Srgb color;
    int color_entry;
  };
  struct Shape {
    Kind kind;
    StepPlace place;  // of a step
    Place a, b;       // the sphere, or the step's ends
  };
  // One chunk of shapes, a piece of the scene's text once formatted. Chunks are
  // filled and formatted on different cores at once: each has cache lines of its own.
  struct alignas(64) Chunk {
    std::unique_ptr<Shape[]> shapes;
    std::unique_ptr<Paint[]> paints;   // under --color, two for each shape: a's and b's
    size_t count = 0;                  // of shapes
    size_t done = 0;                   // of them formatted
    std::vector<SceneExtents> groups;  // of its group breaks, in order
    size_t groups_done = 0;            // of them formatted
    std::unique_ptr<SceneText> writer;
    size_t text_per_shape = 0;         // as its last formatting found, rounded up
  };

  // The dot of `p` and of paints[i], where the chunk has colours.
  static DotPoint dot_of(const Place& p, const Paint* paints, size_t i);
  // Puts a shape into the chunk being filled, queuing the chunk once it is full.
  void add(Kind kind, const DotPoint* a = nullptr, const DotPoint* b = nullptr,
           StepPlace place = {});
  // Queues the chunk being filled and starts the next one.
  void next_chunk();
  // Counts a shape written here and, at each chunk's worth, tries to share out the rest.
  void count_serial();
  bool start_sharing();
  // Fills the chunks with as many shapes as their buffers hold at this size.
  void fit_chunks_to(size_t text_per_shape);
  // Formats the chunk's next shapes until its text reaches `budget` bytes.
  bool format(size_t slot, OutStream& text, size_t budget) override;

  const RunSettings& s_;
  SceneText& text_;
  OutStream& scene_;
  ShapePlan plan_;
  bool may_share_;            // the target and the settings allow threads
  size_t chunk_text_;         // the bytes of text a chunk holds at most, but one shape's
  bool colored_;              // the dots have colours to carry
  bool parallel_ = false;     // the shapes now go to the chunks
  size_t serial_shapes_ = 0;  // written here before that

  std::vector<Chunk> chunks_;  // one for each piece in flight
  std::unique_ptr<OrderedPieces> pieces_;
  Chunk* fill_ = nullptr;   // the chunk the pass fills
  size_t fill_count_ = 0;   // shapes in it: its count once it is queued
  size_t fill_limit_ = 0;   // shapes the pass puts into a chunk now
};

}  // namespace zerb

#endif  // ZERB_TEXT_SHAPE_WRITER_H_
