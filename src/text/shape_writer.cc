// Shapes gathered into chunks, each chunk formatted by a fork of the language as
// one piece of the scene's text.
#include "text/shape_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/worker_thread.h"

namespace zerb {

namespace {

// Beyond this the writes into the scene, one chunk at a time, set the pace.
constexpr int kMostHelpers = 3;

// The text of a shape, in bytes, that a chunk's buffer is made for; wordier text
// fills chunks of fewer shapes.
constexpr size_t kTextPerShape = 400;

// Room in a chunk's buffer beyond its share for the shape that crosses it: far
// more than the text of any one shape (values of 80 characters, names of 80), so
// that the buffers never grow.
constexpr size_t kShapeTextRoom = size_t{1} << 14;

}  // namespace

DotPoint ShapeWriter::dot_of(const Place& p, const Paint* paints, size_t i) {
  DotPoint d(p.x, p.y, p.z, p.radius);
  if (paints != nullptr) {
    d.color = paints[i].color;
    d.color_entry = paints[i].color_entry;
  }
  return d;
}

ShapeWriter::ShapeWriter(const RunSettings& s, const ShapePlan& plan, SceneText& text,
                         OutStream& scene)
    : s_(s), text_(text), scene_(scene), plan_(plan) {
  if (plan_.helpers < 0) plan_.helpers = std::min(kMostHelpers, cores_allowed() - 1);
  plan_.chunk_shapes = std::max<size_t>(plan_.chunk_shapes, 1);
  fill_limit_ = plan_.chunk_shapes;
  chunk_text_ = plan_.chunk_shapes * kTextPerShape;
  colored_ = s.color != ColorMode::kNone;
  may_share_ = plan_.helpers > 0 && scene.takes_blocks_from_any_thread() && !s.bounds_only;
}

ShapeWriter::~ShapeWriter() = default;

void ShapeWriter::sphere(const DotPoint& d) {
  if (parallel_) return add(kSphere, &d);
  text_.sphere(d);
  count_serial();
}

void ShapeWriter::step(const DotPoint& prev, const DotPoint& cur, StepPlace place) {
  if (parallel_) return add(kStep, &prev, &cur, place);
  write_step(text_, prev, cur, s_.cylinders_only, place);
  count_serial();
}

void ShapeWriter::close_group(const SceneExtents& group) {
  if (!parallel_) return text_.close_group(group);
  fill_->groups.push_back(group);
  add(kCloseGroup);
}

void ShapeWriter::open_group() {
  if (!parallel_) return text_.open_group();
  add(kOpenGroup);
}

void ShapeWriter::add(Kind kind, const DotPoint* a, const DotPoint* b, StepPlace place) {
  Chunk& c = *fill_;
  const size_t i = fill_count_++;
  // Zeroed when the chunk was claimed: what a shape leaves out stays 0.
  Shape& shape = c.shapes[i];
  shape.kind = kind;
  shape.place = place;
  if (a != nullptr) {
    shape.a = {a->x, a->y, a->z, a->radius};
    if (colored_) c.paints[2 * i] = Paint{a->color, a->color_entry};
  }
  if (b != nullptr) {
    shape.b = {b->x, b->y, b->z, b->radius};
    if (colored_) c.paints[2 * i + 1] = Paint{b->color, b->color_entry};
  }
  if (fill_count_ == fill_limit_) next_chunk();
}

void ShapeWriter::next_chunk() {
  fill_->count = fill_count_;
  pieces_->queue_filled();
  Chunk& next = chunks_[pieces_->filling()];
  // Written out before the pass has it again, so its thread's findings are seen here.
  fit_chunks_to(next.text_per_shape);
  fill_ = &next;
  // Read last on the core that formatted them: claimed back at once (see sweep()).
  std::memset(static_cast<void*>(next.shapes.get()), 0, next.count * sizeof(Shape));
  if (colored_) {
    std::memset(static_cast<void*>(next.paints.get()), 0, 2 * next.count * sizeof(Paint));
  }
  fill_count_ = 0;
  next.count = 0;
  next.done = 0;
  next.groups.clear();
  next.groups_done = 0;
}

void ShapeWriter::count_serial() {
  if (may_share_ && ++serial_shapes_ % plan_.chunk_shapes == 0) parallel_ = start_sharing();
}

void ShapeWriter::fit_chunks_to(size_t text_per_shape) {
  if (text_per_shape == 0) return;
  const size_t fits = plan_.chunk_shapes * kTextPerShape * 9 / 10 / text_per_shape;
  fill_limit_ = std::clamp<size_t>(fits, 1, plan_.chunk_shapes);
}

bool ShapeWriter::start_sharing() {
  try {
    // One for each thread to format, one to be filled, one being written. With few
    // helpers the pass formats much of the text itself, and while it does, the
    // helpers need chunks queued ahead: at least six.
    const size_t count = std::max<size_t>(6, static_cast<size_t>(plan_.helpers) + 2);
    std::vector<Chunk> chunks(count);
    OrderedPieces::Work& work = *this;
    auto pieces =
        std::make_unique<OrderedPieces>(scene_, work, count, chunk_text_, kShapeTextRoom);
    for (size_t i = 0; i < count; ++i) {
      chunks[i].writer = text_.fork(pieces->text_of(i));
      if (chunks[i].writer == nullptr) return false;  // not yet: the next chunk's worth tries again
      chunks[i].shapes = std::make_unique<Shape[]>(plan_.chunk_shapes);
      if (colored_) chunks[i].paints = std::make_unique<Paint[]>(2 * plan_.chunk_shapes);
    }
    chunks_ = std::move(chunks);
    if (pieces->start_helpers(plan_.helpers) > 0) {
      pieces_ = std::move(pieces);
      fill_ = &chunks_[pieces_->filling()];
      // The text written so far, the head included, tells how much a shape takes.
      fit_chunks_to((scene_.size() + serial_shapes_ - 1) / serial_shapes_);
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  // No memory or no threads to be had: on as before, on this thread alone.
  pieces_.reset();
  may_share_ = false;
  chunks_.clear();
  fill_ = nullptr;
  return false;
}

bool ShapeWriter::format(size_t slot, OutStream& out, size_t budget) {
  Chunk& c = chunks_[slot];
  SceneText& text = *c.writer;
  const Shape* const shapes = c.shapes.get();
  const Paint* const paints = c.paints.get();
  const bool cylinders_only = s_.cylinders_only;
  const size_t count = c.count;
  const size_t first = c.done;
  size_t done = first;
  size_t groups_done = c.groups_done;
  // Text wordier than the chunk's shapes were counted for stops at its share: the
  // rest waits for the chunk's turn, so that no buffer grows.
  for (; done < count && out.text().size() < budget; ++done) {
    const Shape& s = shapes[done];
    switch (s.kind) {
      case kSphere:
        text.sphere(dot_of(s.a, paints, 2 * done));
        break;
      case kStep:
        write_step(text, dot_of(s.a, paints, 2 * done), dot_of(s.b, paints, 2 * done + 1),
                   cylinders_only, s.place);
        break;
      case kCloseGroup:
        text.close_group(c.groups[groups_done++]);
        break;
      case kOpenGroup:
        text.open_group();
        break;
    }
  }
  c.done = done;
  c.groups_done = groups_done;
  if (first == 0 && done > 0) {
    c.text_per_shape = (out.text().size() + done - 1) / done;
  }
  return done == count;
}

void ShapeWriter::finish() {
  if (!parallel_) return;
  fill_->count = fill_count_;
  pieces_->finish(fill_count_ == 0);
}

Collapse ShapeWriter::collapse() const {
  Collapse total = text_.collapse();
  for (const Chunk& c : chunks_) total.add(c.writer->collapse());
  return total;
}

}  // namespace zerb
