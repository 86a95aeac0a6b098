// The shape sink of --html: the shapes meshed into a temporary file, framed as the
// standalone picture frames them, and the page written around that mesh at the end.
#ifndef ZERB_WEB_PAGE_SINK_H_
#define ZERB_WEB_PAGE_SINK_H_

#include <functional>
#include <memory>

#include "common/out_stream.h"
#include "common/settings.h"
#include "pass/generate.h"
#include "pass/shape_sink.h"

namespace zerb {

// Makes the sink that meshes the shapes into `mesh`, which outlives it.
using MeshSinkMaker = std::function<std::unique_ptr<ShapeSink>(OutStream& mesh)>;

// A sink that writes the page to `page`; `s` and `page` outlive it. Throws
// std::system_error when no temporary file can be made for the mesh.
std::unique_ptr<ShapeSink> make_page_sink(const RunSettings& s, const PassSetup& setup,
                                          OutStream& page, const MeshSinkMaker& make_mesh_sink);

// The page's title: the name /n gives the object, else the input's file name (or
// "standard input").
std::string page_title(const RunSettings& s);

}  // namespace zerb

#endif  // ZERB_WEB_PAGE_SINK_H_
