// Shapes formatted a chunk at a time by the pass's thread and its helpers, and
// written into the scene in the order the pass gave them.
#include "scene/shape_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "writers/worker_thread.h"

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

ShapeWriter::ShapeWriter(const RunContext& ctx, SceneText& text, OutStream& scene)
    : ctx_(ctx), text_(text), scene_(scene), plan_(ctx.shape_plan) {
  if (plan_.helpers < 0) plan_.helpers = std::min(kMostHelpers, cores_allowed() - 1);
  plan_.chunk_shapes = std::max<size_t>(plan_.chunk_shapes, 1);
  fill_limit_ = plan_.chunk_shapes;
  chunk_text_ = plan_.chunk_shapes * kTextPerShape;
  may_share_ = plan_.helpers > 0 && scene.takes_blocks_from_any_thread() &&
               !ctx.settings.bounds_only;
}

ShapeWriter::~ShapeWriter() { stop(); }

void ShapeWriter::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : helpers_) t.join();
  helpers_.clear();
}

void ShapeWriter::sphere(const DotPoint& d) {
  if (parallel_) return add(kSphere, d);
  text_.sphere(d);
  count_serial();
}

void ShapeWriter::step(const DotPoint& prev, const DotPoint& cur, bool closing) {
  if (parallel_) return add(closing ? kClosingStep : kStep, prev, cur);
  write_step(text_, prev, cur, ctx_.settings.cylinders_only, closing);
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

void ShapeWriter::add(Kind kind, const DotPoint& a, const DotPoint& b) {
  Chunk& c = *fill_;
  c.shapes[c.count++] = Shape{kind, a, b};
  if (c.count < fill_limit_) return;
  std::unique_lock<std::mutex> lock(mu_);
  queue_filled(lock);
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
    fork_ctx_ = ctx_;
    fork_ctx_.console = nullptr;
    fork_ctx_.errors = nullptr;
    // One for each thread to format, one to be filled, one being written. With few
    // helpers the pass formats much of the text itself, and while it does, the
    // helpers need chunks queued ahead: at least six.
    const size_t count = std::max<size_t>(6, static_cast<size_t>(plan_.helpers) + 2);
    std::vector<std::unique_ptr<Chunk>> chunks;
    for (size_t i = 0; i < count; ++i) {
      auto c = std::make_unique<Chunk>(chunk_text_ + kShapeTextRoom);
      c->writer = text_.fork(fork_ctx_, c->text);
      if (c->writer == nullptr) return false;  // not yet: the next chunk's worth tries again
      c->shapes = std::make_unique<Shape[]>(plan_.chunk_shapes);
      chunks.push_back(std::move(c));
    }
    chunks_ = std::move(chunks);
    fill_ = chunks_[0].get();
    // The text written so far, the head included, tells how much a shape takes.
    fit_chunks_to((scene_.size() + serial_shapes_ - 1) / serial_shapes_);
    for (int i = 0; i < plan_.helpers; ++i) {
      helpers_.push_back(start_worker_thread([this] { helper_loop(); }));
    }
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  // No memory or no threads to be had: on as before, on this thread alone.
  stop();
  may_share_ = false;
  chunks_.clear();
  fill_ = nullptr;
  return false;
}

void ShapeWriter::queue_filled(std::unique_lock<std::mutex>& lock) {
  ++filling_;
  work_.notify_one();
  fit_chunks_to(text_per_shape_);
  // The next chunk to fill is free once the one before it in its place is written.
  help_until(lock, [this] { return filling_ - written_ < chunks_.size(); });
  Chunk& next = *chunks_[filling_ % chunks_.size()];
  fill_ = &next;
  // Read last on the core that formatted them: claimed back at once (see sweep()).
  std::memset(static_cast<void*>(next.shapes.get()), 0, next.count * sizeof(Shape));
  next.count = 0;
  next.done = 0;
  next.groups.clear();
  next.groups_done = 0;
}

template <class Done>
void ShapeWriter::help_until(std::unique_lock<std::mutex>& lock, Done done) {
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (done()) return;
    if (!format_one(lock)) done_.wait(lock);
  }
}

bool ShapeWriter::format_one(std::unique_lock<std::mutex>& lock) {
  if (queued_from_ == filling_) return false;
  Chunk& c = *chunks_[queued_from_ % chunks_.size()];
  ++queued_from_;
  lock.unlock();
  std::exception_ptr failure;
  try {
    format(c);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  if (failure && !failure_) failure_ = failure;
  if (c.done > 0) text_per_shape_ = (c.text.text().size() + c.done - 1) / c.done;
  formatted(c, lock);
  return true;
}

void ShapeWriter::format(Chunk& c) {
  SceneText& text = *c.writer;
  // The last core to read this text was the one that wrote it into the scene.
  if (c.written_by != std::this_thread::get_id()) c.text.sweep(c.text_written);
  const bool cylinders_only = fork_ctx_.settings.cylinders_only;
  // Text wordier than the chunk's shapes were counted for stops at its share: the
  // rest waits for the chunk's turn, so that no buffer grows.
  for (; c.done < c.count && c.text.text().size() < chunk_text_; ++c.done) {
    const Shape& s = c.shapes[c.done];
    switch (s.kind) {
      case kSphere:
        text.sphere(s.a);
        break;
      case kStep:
      case kClosingStep:
        write_step(text, s.a, s.b, cylinders_only, s.kind == kClosingStep);
        break;
      case kCloseGroup:
        text.close_group(c.groups[c.groups_done++]);
        break;
      case kOpenGroup:
        text.open_group();
        break;
    }
  }
}

void ShapeWriter::formatted(Chunk& c, std::unique_lock<std::mutex>& lock) {
  c.formatted = true;
  if (writing_) return;  // the thread writing takes this one too when its turn comes
  writing_ = true;
  while (!failure_ && written_ < filling_) {
    Chunk& next = *chunks_[written_ % chunks_.size()];
    if (!next.formatted) break;
    next.formatted = false;
    lock.unlock();
    std::exception_ptr failure = write_out(next);
    lock.lock();
    if (failure) {
      if (!failure_) failure_ = failure;
      break;
    }
    ++written_;
    done_.notify_all();
  }
  writing_ = false;
  if (failure_) done_.notify_all();
}

std::exception_ptr ShapeWriter::write_out(Chunk& c) {
  try {
    for (;;) {
      scene_.write_through(c.text.text());
      c.text_written = c.text.text().size();
      c.written_by = std::this_thread::get_id();
      c.text.clear();
      if (c.done == c.count) return nullptr;
      format(c);
    }
  } catch (...) {
    return std::current_exception();
  }
}

void ShapeWriter::helper_loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || queued_from_ < filling_; });
    if (stopping_) return;
    format_one(lock);
  }
}

void ShapeWriter::finish() {
  if (!parallel_) return;
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (fill_->count > 0) {
      ++filling_;
      work_.notify_one();
    }
    help_until(lock, [this] { return written_ == filling_; });
  }
  stop();
}

Collapse ShapeWriter::collapse() const {
  Collapse total = text_.collapse();
  for (const auto& c : chunks_) total.add(c->writer->collapse());
  return total;
}

}  // namespace zerb
