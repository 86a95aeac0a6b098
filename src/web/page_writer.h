// The web page of --html: one self-contained HTML file holding the mesh, the
// viewer's script and what the viewer needs to frame, light and explain it.
#ifndef ZERB_WEB_PAGE_WRITER_H_
#define ZERB_WEB_PAGE_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "color/color.h"
#include "common/out_stream.h"
#include "text/standalone.h"

namespace zerb {

// What the legend shows: nothing, a colour map over a range, or kinds of samples.
struct PageLegend {
  enum class Kind { kNone, kValue, kType } kind = Kind::kNone;
  std::string map_name;         // kValue: the map, its colours and its ends
  std::vector<Srgb> map_colors;
  double low = 0.0, high = 1.0;
  std::vector<int> type_entries;  // kType: the palette's entries the samples took
};

struct PageContent {
  std::string title;  // outside text: escaped where it is written
  StandaloneView view;
  ViewAxes axes;
  PageLegend legend;
};

// The page, the mesh being the first `mesh_size` bytes of the file open as `mesh_fd`,
// read by offset and written as base64 as it is read. Throws std::system_error when
// that file cannot be read.
void write_page(OutStream& out, const PageContent& page, int mesh_fd, uint64_t mesh_size);

// `text` as HTML text or a quoted attribute's value: markup characters as
// references, control characters as '?', bytes that are not UTF-8 as U+FFFD.
std::string html_text(std::string_view text);

// `n` bytes as base64 with padding, appended to `out`.
void append_base64(std::string& out, const unsigned char* bytes, size_t n);

// What the kinds of SWC samples are called in the legend, by palette entry.
std::string_view type_kind_name(int entry);

}  // namespace zerb

#endif  // ZERB_WEB_PAGE_WRITER_H_
