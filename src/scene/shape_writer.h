// The scene's spheres, connectors and group breaks, written in the pass's order,
// on more than one core where the language and the scene's target allow.
#ifndef ZERB_SCENE_SHAPE_WRITER_H_
#define ZERB_SCENE_SHAPE_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "input/dot.h"
#include "run/run_context.h"
#include "scene/language.h"
#include "writers/bounds.h"
#include "writers/collapse.h"
#include "writers/out_stream.h"

namespace zerb {

class ShapeWriter {
 public:
  // Writes through `text` (which writes to `scene`) until `text` can be forked,
  // then through forks of it, a chunk of shapes each, into `scene` in order.
  ShapeWriter(const RunContext& ctx, SceneText& text, OutStream& scene);
  ShapeWriter(const ShapeWriter&) = delete;
  ShapeWriter& operator=(const ShapeWriter&) = delete;
  // Ends the threads; shapes not yet in the scene are dropped.
  ~ShapeWriter();

  void sphere(const DotPoint& d);
  void step(const DotPoint& prev, const DotPoint& cur, bool closing);
  void close_group(const SceneExtents& group);
  void open_group();

  // Returns once every shape is in the scene; rethrows what a thread failed with.
  void finish();
  // The shapes that the rounding destroyed, by `text` and its forks.
  Collapse collapse() const;

 private:
  enum Kind : uint8_t { kSphere, kStep, kClosingStep, kCloseGroup, kOpenGroup };
  struct Shape {
    Kind kind;
    DotPoint a, b;  // the sphere, or the step's ends
  };
  // One share of the shapes and, once formatted, its text.
  struct Chunk {
    std::unique_ptr<Shape[]> shapes;
    size_t count = 0;                  // of shapes
    size_t done = 0;                   // of them formatted
    std::vector<SceneExtents> groups;  // of its group breaks, in order
    size_t groups_done = 0;            // of them formatted
    OutStream text;
    size_t text_written = 0;           // the size of its last text
    std::thread::id written_by;        // the thread that wrote it into the scene
    std::unique_ptr<SceneText> writer;
    bool formatted = false;            // its text waits for its turn
    explicit Chunk(size_t text_capacity) : text(InMemory{}, text_capacity) {}
  };

  // Puts a shape into the chunk being filled, queuing the chunk once it is full.
  void add(Kind kind, const DotPoint& a = {}, const DotPoint& b = {});
  // Counts a shape written here and, at each chunk's worth, tries to share out the rest.
  void count_serial();
  bool start_sharing();
  // Fills the chunks with as many shapes as their buffers hold at this size.
  void fit_chunks_to(size_t text_per_shape);
  void queue_filled(std::unique_lock<std::mutex>& lock);
  // Formats the oldest queued chunk; false when none is queued. Needs `lock` held.
  bool format_one(std::unique_lock<std::mutex>& lock);
  // Formats the chunk's next shapes, until its text reaches its share of bytes.
  void format(Chunk& c);
  // Marks `c` formatted and writes every chunk whose turn has come.
  void formatted(Chunk& c, std::unique_lock<std::mutex>& lock);
  // Writes the chunk's text into the scene, then formats and writes in turn the
  // shapes its share of bytes left out; returns what that failed with.
  std::exception_ptr write_out(Chunk& c);
  // Formats queued chunks, or waits, until `done` holds; rethrows a failure.
  template <class Done>
  void help_until(std::unique_lock<std::mutex>& lock, Done done);
  void helper_loop();
  void stop();

  const RunContext& ctx_;
  SceneText& text_;
  OutStream& scene_;
  ShapePlan plan_;
  bool may_share_;           // the target and the settings allow threads
  size_t chunk_text_;        // the bytes of text a chunk holds at most, but one shape's
  bool parallel_ = false;    // the shapes now go to the chunks
  size_t serial_shapes_ = 0;  // written here before that

  RunContext fork_ctx_;  // the forks' own copy: the pass goes on changing its counter
  std::vector<std::unique_ptr<Chunk>> chunks_;
  uint64_t filling_ = 0;  // the chunk the pass fills, counted from the first
  Chunk* fill_ = nullptr;  // that chunk, without a division for every shape
  size_t fill_limit_ = 0;  // shapes the pass puts into a chunk now
  std::mutex mu_;
  std::condition_variable work_;  // helpers wait here for a queued chunk or the end
  std::condition_variable done_;  // the pass waits here for a chunk to be written
  uint64_t queued_from_ = 0;      // oldest chunk not yet taken for formatting
  uint64_t written_ = 0;          // chunks in the scene, counted from the first
  bool writing_ = false;          // a thread is writing chunks into the scene
  size_t text_per_shape_ = 0;     // in the chunk formatted last, rounded up
  bool stopping_ = false;
  std::exception_ptr failure_;    // what a helper failed with
  std::vector<std::thread> helpers_;
};

}  // namespace zerb

#endif  // ZERB_SCENE_SHAPE_WRITER_H_
