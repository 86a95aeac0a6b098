// Fuzz target: bytes as an XYZ file read frame by frame, each frame drawn in memory
// in POV-Ray 3.7, checked against what the reader gave: its pieces in order, every
// bead finite and one sphere of the scene (of radius 1: --radius as by default).
//
// Input: one byte that chooses the bond cutoff and the colour mode, then the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/out_stream.h"
#include "common/report.h"
#include "formats/format_sink.h"
#include "input/xyz_frames.h"

namespace {

[[noreturn]] void finding(const char* what, long long expected, long long got) {
  std::fprintf(stderr, "fuzz_xyz: %s: expected %lld, got %lld\n", what, expected, got);
  std::abort();
}

void check_frame(const zerb::BeadChains& frame) {
  if (frame.beads.empty()) finding("beads in a frame, at least", 1, 0);
  if (frame.piece_starts.empty() || frame.piece_starts[0] != 0) {
    finding("the first piece's start", 0, frame.piece_starts.empty() ? -1 : 1);
  }
  for (size_t i = 1; i < frame.piece_starts.size(); ++i) {
    if (frame.piece_starts[i] <= frame.piece_starts[i - 1] ||
        frame.piece_starts[i] >= frame.beads.size()) {
      finding("a piece's start within the frame, after the last", 0,
              static_cast<long long>(frame.piece_starts[i]));
    }
  }
  size_t piece = 0;
  for (size_t i = 0; i < frame.beads.size(); ++i) {
    if (piece + 1 < frame.piece_starts.size() && frame.piece_starts[piece + 1] == i) ++piece;
    const zerb::Bead& b = frame.beads[i];
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.z)) {
      finding("finite coordinates of bead", 0, static_cast<long long>(i));
    }
    if (b.chain != piece) finding("a bead's chain, its piece", static_cast<long long>(piece), b.chain);
  }
}

long long count(const std::string& text, const std::string& what) {
  long long n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int fd = memfd_create("fuzz_xyz", 0);
  if (fd < 0) return 0;
  if (write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
    close(fd);
    return 0;
  }
  zerb::RunSettings s;
  s.quiet = true;
  s.xyz = true;
  s.format = zerb::FORMAT_POV37;
  s.color = (data[0] & 1) != 0 ? zerb::ColorMode::kChain : zerb::ColorMode::kNone;
  s.bond_cutoff = (data[0] >> 1) * 0.125;  // 0 to 15.875; 0 breaks nowhere
  s.in_turn = true;
  zerb::XyzFrames frames(fd);
  zerb::BeadChains frame;
  try {
    for (int n = 0; n < 64 && frames.next(s.bond_cutoff, frame); ++n) {
      check_frame(frame);
      std::string text;
      {
        zerb::OutStream scene(&text);
        zerb::OutStream quiet(zerb::null_target(), 256);
        zerb::RunReport report;
        report.console = &quiet;
        report.errors = &quiet;
        zerb::generate_chain_scene(s, report, zerb::PassSetup{}, frame, scene);
        scene.flush();
      }
      // A union of one item gains a sphere of radius 0, as for a dot file of one dot.
      const long long spheres = count(text, "sphere {") - count(text, ", 0 }");
      if (spheres != static_cast<long long>(frame.beads.size())) {
        finding("spheres in the frame's scene", static_cast<long long>(frame.beads.size()),
                spheres);
      }
    }
  } catch (const zerb::XyzFault& f) {
    if (f.line == 0 || f.column == 0 || f.what.empty() || f.text.size() > 200) {
      finding("a fault's line, column and text", 1, 0);
    }
  }
  close(fd);
  return 0;
}
