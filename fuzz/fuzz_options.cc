// Fuzz target: any argument list through the option stage.
//
// Input: the arguments, separated by NUL bytes (which no real argument can hold);
// an empty input is the bare command line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "run/options.h"
#include "common/report.h"
#include "run/usage.h"
#include "common/out_stream.h"
#include "formats/format_table.h"

namespace {

// Splits the input into arguments, parses them with the console text captured in a string, and
// then judges whichever way out was taken. Settings that come back must have left the console
// empty and must pass check_settings; a thrown RunExit must carry the text that belongs to its
// code. A broken rule ends in an abort, which libFuzzer keeps as a crash, and an exception of
// another type is not caught here, so it ends the process too.
[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "fuzz_options: %s\n", what);
  std::abort();
}

void expect(bool ok, const char* what) {
  if (!ok) finding(what);
}

// The views point into the caller's bytes, which must outlive them. Neighbouring or trailing NULs
// give empty arguments: "/c", NUL, NUL, "x" splits into "/c", "" and "x".
std::vector<std::string_view> split_arguments(std::string_view bytes) {
  std::vector<std::string_view> args;
  if (bytes.empty()) return args;
  for (;;) {
    size_t nul = bytes.find('\0');
    args.push_back(bytes.substr(0, nul));
    if (nul == std::string_view::npos) return args;
    bytes.remove_prefix(nul + 1);
  }
}

void check_settings(const zerb::RunSettings& s) {
  expect(s.precision >= 0 && s.precision <= 9, "precision out of range");
  expect(s.polyray_type == 1 || s.polyray_type == 2, "PolyRay type out of range");
  // Must stay ahead of the --color check that calls format_row, so that the row is looked up only
  // for a format inside the table.
  expect(s.format >= 0 && static_cast<size_t>(s.format) < zerb::format_rows().size(),
         "format out of range");
  expect(s.sides >= 3 && s.sides <= 256, "sides out of range");
  // Infinity would pass the comparison with 0, so isfinite is what rules it out.
  expect(std::isfinite(s.min_radius) && s.min_radius >= 0, "least radius out of range");
  expect(std::isfinite(s.radius_scale) && s.radius_scale > 0, "radius scale out of range");
  expect(!(s.swc && s.close_chain), "/c with --swc accepted");
  expect(s.swc || s.color != zerb::ColorMode::kType, "--color type without --swc accepted");
  expect(!s.swc || (s.color != zerb::ColorMode::kRgb && s.color != zerb::ColorMode::kValue),
         "--color rgb or value with --swc accepted");
  expect(s.color == zerb::ColorMode::kNone || zerb::format_row(s.format).takes_color,
         "--color with a language that takes none accepted");
  expect(std::isfinite(s.fudge_percent) && s.fudge_percent >= 0 && s.fudge_percent <= 32768,
         "fudge percent out of range");
  expect(s.object_name.size() <= 80, "object name longer than 80 characters");
  expect(s.texture_name.size() <= 80, "texture name longer than 80 characters");
  expect(!(s.close_chain && s.multiple_composites), "/m with /c accepted");
  expect(!(s.connectors_only && s.spheres_only), "/co with /so accepted");
  expect(!(s.standalone && s.bounds_only), "--standalone with /bo accepted");
  expect(!(s.standalone && (s.format == zerb::FORMAT_VIVID || s.format == zerb::FORMAT_POLYRAY)),
         "--standalone with Vivid or PolyRay accepted");
}

// Captures a printer's output as a string, flushed before it is returned, for exact comparison
// with the console text.
std::string text_of(void (*print)(zerb::OutStream&)) {
  std::string text;
  zerb::OutStream out(&text);
  print(out);
  out.flush();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> args =
      split_arguments(std::string_view(reinterpret_cast<const char*>(data), size));
  // Declared before the stream that points to it, so it is destroyed after it.
  std::string console_text;
  zerb::OutStream console(&console_text);
  try {
    const zerb::RunSettings settings = zerb::parse_options(args, console);
    console.flush();
    expect(!args.empty(), "the bare command line went on to a run");
    expect(console_text.empty(), "console text from options that were accepted");
    check_settings(settings);
  } catch (const zerb::RunExit& e) {
    // A throw from parse_options skips the flush above, so the text is completed here before it is
    // compared.
    console.flush();
    if (args.empty()) {
      expect(e.code == 0 && console_text == text_of(zerb::print_usage),
             "bare command line: not the usage");
    } else if (e.code == 0) {
      // Help and version are the only other ways out with success.
      expect(console_text == text_of(zerb::print_help) || console_text == "zerb 2.2\n",
             "exit 0 without the help or the version");
    } else {
      expect(e.code == 1, "an option fault with an exit code other than 1");
      expect(console_text.find("ZERB ERR: ") != std::string::npos,
             "an option fault without its message");
    }
  }
  return 0;
}
