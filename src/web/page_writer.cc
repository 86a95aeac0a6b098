// The page's text: the head with its policy and style, the title and legend, the
// viewer's facts as JSON, the mesh as base64 read back from its file, the script.
#include "web/page_writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unistd.h>

#include "common/version.h"
#include "web/page_assets.h"
#include "writers/number.h"

namespace zerb {

namespace {

// The index is the palette entry, so entry 1 reads "soma" and entry 4 "apical dendrite".
// type_kind_name takes its upper limit from this array's size, so the order matters but the count
// is kept nowhere else.
constexpr std::string_view kKindNames[] = {"undefined", "soma", "axon", "basal dendrite",
                                           "apical dendrite"};
// Base64 lines of 128 characters, 96 bytes; the mesh is read in runs of whole lines.
constexpr size_t kLineBytes = 96;
// 49152 bytes a read. Because 96 is a multiple of 3, a full line encodes without padding, and '='
// can appear only at the end of the mesh's last line.
constexpr size_t kReadBytes = kLineBytes * 512;

// The UTF-8 sequences by their first byte: their length and the range of their
// second byte, which rules out overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Start {
  unsigned char first_low, first_high;
  size_t length;
  unsigned char second_low, second_high;
};
// The ranges of first bytes do not overlap, so at most one row matches. 0x80 to 0xC1 and 0xF5 to
// 0xFF are in no row and start nothing. E0 80 fails on its second byte as overlong, ED A0 as a
// surrogate.
constexpr Utf8Start kUtf8Starts[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the UTF-8 sequence at the start of `s`, or 0 where none starts.
size_t utf8_length(std::string_view s) {
  // Where char is signed, 0xC3 would compare as -61 without the cast. `s` must not be empty, since
  // byte(0) is read unchecked; html_text calls this only while text is left.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  for (const Utf8Start& start : kUtf8Starts) {
    if (byte(0) < start.first_low || byte(0) > start.first_high) continue;
    // Tested before any later byte is read, so a sequence cut off by the end of the text gives 0
    // instead of a read past it.
    if (s.size() < start.length) return 0;
    if (byte(1) < start.second_low || byte(1) > start.second_high) return 0;
    for (size_t i = 2; i < start.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return start.length;
  }
  return 0;
}

// std::to_chars writes the shortest digits that read back as the same double, whatever the locale,
// and 32 characters hold the longest of them. `v` has to be finite, as JSON has no infinity or
// NaN.
void append_double(std::string& text, double v) {
  char digits[32];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

void append_triple(std::string& text, const Vector3& v) {
  text += '[';
  append_double(text, v.x);
  text += ',';
  append_double(text, v.y);
  text += ',';
  append_double(text, v.z);
  text += ']';
}

// An sRGB colour as six hex digits.
std::string hex_color(const Srgb& c) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const float v : {c.r, c.g, c.b}) {
    // Clamping before scaling keeps the value in 0 to 255, so both digit lookups stay in range.
    // 0.5 becomes 127.5, rounds to 128 and is written "80"; a NaN comes out of fmax as 0.
    const long byte = std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255.f);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// What the viewer frames and lights by. Only numbers: nothing in it could end the
// script element that holds it.
std::string view_json(const PageContent& page) {
  const StandaloneView& v = page.view;
  std::string j = R"({"centre":)";
  append_triple(j, v.look_at);
  j += R"(,"right":)";
  append_triple(j, page.axes.right);
  j += R"(,"up":)";
  append_triple(j, page.axes.up);
  j += R"(,"forward":)";
  append_triple(j, page.axes.forward);
  j += R"(,"width":)";
  append_double(j, v.width);
  j += R"(,"height":)";
  append_double(j, v.height);
  j += R"(,"radius":)";
  append_double(j, v.radius);
  j += R"(,"distance":)";
  append_double(j, v.distance);
  j += R"(,"key":)";
  append_triple(j, v.key_light);
  j += R"(,"fill":)";
  append_triple(j, v.fill_light);
  j += R"(,"rim":)";
  append_triple(j, v.rim_light);
  j += '}';
  return j;
}

void write_legend(OutStream& out, const PageLegend& legend) {
  // The map's name is escaped because it comes from the run's settings; the other values are hex
  // digits or formatted numbers. Kind::kNone matches neither branch and writes nothing.
  if (legend.kind == PageLegend::Kind::kValue) {
    out.write("<div id=\"legend\" class=\"value\"><div class=\"map\">");
    out.write(html_text(legend.map_name));
    out.write("</div>\n<canvas id=\"bar\" width=\"256\" height=\"1\" data-colors=\"");
    for (size_t i = 0; i < legend.map_colors.size(); ++i) {
      if (i > 0) out.put(' ');
      out.write(hex_color(legend.map_colors[i]));
    }
    out.write("\"></canvas>\n<div class=\"ends\"><span class=\"low\">");
    out.write(number_text(legend.low, 6));
    out.write("</span> <span class=\"high\">");
    out.write(number_text(legend.high, 6));
    out.write("</span></div></div>\n");
  } else if (legend.kind == PageLegend::Kind::kType) {
    out.write("<ul id=\"legend\" class=\"type\">\n");
    for (const int entry : legend.type_entries) {
      out.write("<li><span class=\"swatch\" data-color=\"");
      // The entry indexes the palette unchecked: PageSink lists only entries below the palette's
      // size.
      out.write(hex_color(type_palette()[static_cast<size_t>(entry)]));
      out.write("\"></span>");
      out.write(type_kind_name(entry));
      out.write("</li>\n");
    }
    out.write("</ul>\n");
  }
}

// pread takes its own offset, so the descriptor's file position is neither used nor moved. Until
// the last run `at` stays a multiple of kLineBytes, which keeps padding out of the middle of the
// base64.
void write_mesh(OutStream& out, int fd, uint64_t size) {
  std::string bytes(kReadBytes, '\0');
  std::string text;
  for (uint64_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadBytes, size - at));
    const ssize_t got = pread(fd, bytes.data(), want, static_cast<off_t>(at));
    // A result of 0 means the file ended before `size` bytes; errno is not set then, so EIO stands
    // in for it.
    if (got <= 0) {
      throw std::system_error(got < 0 ? errno : EIO, std::generic_category(),
                              "cannot read the page's mesh back from its temporary file");
    }
    // A short read ends on a whole line only at the file's end.
    const size_t n = at + static_cast<uint64_t>(got) == size
                         ? static_cast<size_t>(got)
                         : static_cast<size_t>(got) / kLineBytes * kLineBytes;
    // Less than one line arrived before the end, so the same offset is read again. Had 100 bytes
    // come, 96 would be written and the other 4 read again with the next run.
    if (n == 0) continue;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t line = 0; line < n; line += kLineBytes) {
      text.clear();
      append_base64(text, data + line, std::min(kLineBytes, n - line));
      text += '\n';
      out.write(text);
    }
    at += n;
  }
}

}  // namespace

std::string html_text(std::string_view text) {
  std::string html;
  while (!text.empty()) {
    const char c = text[0];
    // How many input bytes this round consumes: one, unless a whole UTF-8 sequence is copied.
    size_t used = 1;
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          html += '?';
        } else if (static_cast<unsigned char>(c) < 0x80) {
          html += c;
        } else if ((used = utf8_length(text)) > 0) {
          html.append(text.substr(0, used));
        } else {
          // The failed utf8_length left 0 here, and removing nothing would loop forever. Each bad
          // byte is replaced by itself, so a lone E2 82 at the end gives two replacement
          // characters.
          used = 1;
          html += "&#xFFFD;";
        }
    }
    text.remove_prefix(used);
  }
  return html;
}

// Three bytes fill 24 bits, cut into four groups of six; missing bytes count as zero and their
// characters become '='. The single byte 0x4D gives the groups 19 and 16, hence "TQ==".
void append_base64(std::string& out, const unsigned char* bytes, size_t n) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < n; i += 3) {
    const size_t left = n - i;
    const uint32_t v = uint32_t{bytes[i]} << 16 | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (left > 2 ? uint32_t{bytes[i + 2]} : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[v & 63] : '=';
  }
}

std::string_view type_kind_name(int entry) {
  return entry >= 0 && entry < static_cast<int>(std::size(kKindNames))
             ? kKindNames[entry]
             : std::string_view("custom type");
}

void write_page(OutStream& out, const PageContent& page, int mesh_fd, uint64_t mesh_size) {
  // Escaped once, for both the title element and the heading.
  const std::string title = html_text(page.title);
  out.write("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  // Nothing may leave the page: its one script and its one style by their hashes.
  out.write("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "script-src '");
  out.write(kViewerScriptHash);
  out.write("'; style-src '");
  out.write(kViewerStyleHash);
  out.write("'; base-uri 'none'; form-action 'none'\">\n");
  out.write("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  out.write("<meta name=\"generator\" content=\"zerb ");
  out.write(kVersion);
  out.write("\">\n<title>");
  out.write(title);
  out.write("</title>\n<style>");
  // The policy's hash covers exactly the text between the tags, so nothing, not even a newline,
  // may be added around the style here or the script below.
  out.write(kViewerStyle);
  out.write("</style>\n</head>\n<body>\n<canvas id=\"view\"></canvas>\n<div id=\"panel\">\n"
            "<h1 id=\"title\">");
  out.write(title);
  out.write("</h1>\n");
  write_legend(out, page.legend);
  out.write("<p id=\"hint\">Drag to turn, wheel or pinch to zoom, double click to frame "
            "again.</p>\n<p id=\"message\" hidden></p>\n</div>\n");
  out.write("<script type=\"application/json\" id=\"zerb-view\">");
  out.write(view_json(page));
  out.write("</script>\n<script type=\"application/octet-stream\" id=\"zerb-mesh\">\n");
  // The base64 alphabet has no '<', so the mesh cannot close its script element. A read that fails
  // here throws with the page's beginning already written to `out`.
  write_mesh(out, mesh_fd, mesh_size);
  // A module: the decoder ahead of the viewer is declared as one's export.
  out.write("</script>\n<script type=\"module\">");
  out.write(kViewerScript);
  out.write("</script>\n</body>\n</html>\n");
}

}  // namespace zerb
