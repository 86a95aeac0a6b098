// The console and diagnostic texts of the checking passes.
#include "input/check_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/diagnostics.h"
#include "common/shown_name.h"

namespace zerb {

FaultText& FaultText::operator<<(std::string_view piece) {
  const size_t n = std::min(piece.size(), sizeof data - size);
  std::memcpy(data + size, piece.data(), n);
  size += n;
  return *this;
}

FaultText& FaultText::operator<<(uint64_t n) {
  char digits[24];
  const int length =
      std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(n));
  return *this << std::string_view(digits, static_cast<size_t>(length));
}

void append_character(FaultText& s, const LineReader& reader, uint64_t at) {
  unsigned char b[4] = {};
  const size_t n = reader.read_at(at, reinterpret_cast<char*>(b), sizeof b);
  if (n == 0) return;
  if (b[0] > ' ' && b[0] < 0x7f) {
    s << "character '" << std::string_view(reinterpret_cast<const char*>(b), 1) << "'";
    return;
  }
  // A well-formed UTF-8 sequence of two to four bytes.
  const size_t length = b[0] >= 0xc2 && b[0] <= 0xdf   ? 2
                        : b[0] >= 0xe0 && b[0] <= 0xef ? 3
                        : b[0] >= 0xf0 && b[0] <= 0xf4 ? 4
                                                       : 0;
  uint32_t code = length == 2 ? b[0] & 0x1f : length == 3 ? b[0] & 0x0f : b[0] & 0x07;
  bool well_formed = length != 0 && length <= n;
  for (size_t i = 1; well_formed && i < length; ++i) {
    well_formed = (b[i] & 0xc0) == 0x80;
    code = code << 6 | (b[i] & 0x3f);
  }
  well_formed = well_formed && !(length == 3 && code < 0x800) &&
                !(length == 4 && (code < 0x10000 || code > 0x10ffff)) &&
                !(code >= 0xd800 && code <= 0xdfff);
  char hex[16];
  if (well_formed) {
    s << "character '" << std::string_view(reinterpret_cast<const char*>(b), length);
    std::snprintf(hex, sizeof hex, "' (U+%04X)", unsigned(code));
  } else {
    std::snprintf(hex, sizeof hex, "byte 0x%02x", unsigned(b[0]));
  }
  s << hex;
}

bool byte_order_mark_at(const LineReader& reader, uint64_t at) {
  char bom[3] = {};
  return at == 0 && reader.read_at(0, bom, 3) == 3 && std::memcmp(bom, "\xef\xbb\xbf", 3) == 0;
}

void append_byte_order_mark(FaultText& s, std::string_view kind) {
  s << "the file begins with a UTF-8 byte order mark (bytes EF BB BF), which " << kind
    << " may not hold; save the file without it";
}

void note_carriage_returns(const RunReport& report, uint64_t line) {
  FaultText text;
  text << "note: line " << line
       << " holds carriage returns that end no line (only line feeds do), so it is read as "
          "one line; for a file whose lines end in carriage returns alone, tr '\\r' '\\n' "
          "makes them line feeds";
  diagnose(report, text.view());
}

void write_check_header(const RunSettings& s, const RunReport& report) {
  if (s.quiet) return;
  report.console->write("\n     Testing input file: ");
  write_shown(*report.console, s.input_name, report.console_on_terminal);
  report.console->write("\nLine 0: ");
}

void finish_check(const RunSettings& s, const RunReport& report, bool file_has_errors) {
  OutStream& console = *report.console;
  const bool quiet = s.quiet;
  if (!quiet) {
    console.put('\r');
    console.blanks(31);
  }
  if (file_has_errors) {
    console.write(
        "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n");
    // After the verdict, so that on a terminal the hint is the last line shown.
    diagnose_fault_lines_end(report);
    throw RunExit{1};
  }
  if (!quiet) console.write("\r     Input file passed error tests.");
}

std::string_view diagnostic_name(const RunSettings& settings) {
  return settings.input_name == "-" ? std::string_view("<stdin>") : settings.input_name;
}

namespace {

// The line that starts at file offset `line_start`, as the diagnostic shows it
// around the offending character at `at`: a long line is cut, with "..." where.
// `caret` receives the place of that character in the text.
void excerpt(FaultText& text, const LineReader& reader, uint64_t line_start, uint64_t at,
             size_t& caret) {
  constexpr size_t kShown = 120;  // bytes of the line shown at most
  constexpr size_t kFar = 80;     // a fault further in shows the text before it cut
  constexpr size_t kBefore = 60;  // bytes shown before such a fault
  const uint64_t from = at - line_start > kFar ? at - kBefore : line_start;
  char bytes[kShown + 1];
  const size_t n = reader.read_at(from, bytes, sizeof bytes);
  const void* nl = std::memchr(bytes, '\n', n);
  size_t end = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - bytes)
                             : std::min(n, kShown);
  if (nl != nullptr && end > 0 && bytes[end - 1] == '\r') --end;
  // A NUL byte would hide from a terminal and move the caret.
  for (size_t i = 0; i < end; ++i) bytes[i] = bytes[i] == '\0' ? ' ' : bytes[i];
  if (from > line_start) text << "...";
  caret = text.size + static_cast<size_t>(at - from);
  text << std::string_view(bytes, end);
  if (nl == nullptr && n > kShown) text << "...";
}

}  // namespace

void diagnose_fault(const RunSettings& s, const RunReport& report, const LineReader& reader,
                    uint64_t line, uint64_t line_start, uint64_t at, std::string_view text) {
  if (!show_fault_line(report)) return;
  size_t caret = 0;
  FaultText shown;
  excerpt(shown, reader, line_start, at, caret);
  diagnose_line(report, diagnostic_name(s), line, at - line_start + 1, text,
                shown.view(), caret);
}

}  // namespace zerb
