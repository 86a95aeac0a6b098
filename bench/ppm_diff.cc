// Counts the pixels in which two pictures of one size differ, for the benchmarks.
//
//   ppm_diff A.ppm B.ppm [LEVELS]   prints "DIFFERING TOTAL": the pixels with a sample
//                                   that differs by more than LEVELS (default 0)
// The pictures are binary PPM (P6, as POV-Ray's +FP writes them) of 8 bits a sample.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Picture {
  long width = 0, height = 0, maxval = 0;
  std::string samples;
};

// Skips blanks and comment lines, then reads one number of the header.
bool header_number(const std::string& data, size_t& at, long& value) {
  for (;;) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    if (at >= data.size() || data[at] != '#') break;
    while (at < data.size() && data[at] != '\n') ++at;
  }
  if (at >= data.size() || !std::isdigit(static_cast<unsigned char>(data[at]))) return false;
  value = 0;
  while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) {
    value = value * 10 + (data[at++] - '0');
  }
  return true;
}

bool read_picture(const char* path, Picture& p) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 2;
  if (data.compare(0, 2, "P6") != 0 || !header_number(data, at, p.width) ||
      !header_number(data, at, p.height) || !header_number(data, at, p.maxval)) {
    return false;
  }
  const size_t bytes = static_cast<size_t>(p.width * p.height * 3 * (p.maxval > 255 ? 2 : 1));
  if (data.size() < at + 1 + bytes) return false;
  p.samples = data.substr(at + 1, bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Picture a, b;
  if ((argc != 3 && argc != 4) || !read_picture(argv[1], a) || !read_picture(argv[2], b) ||
      a.width != b.width || a.height != b.height || a.maxval != b.maxval || a.maxval > 255) {
    std::fputs("usage: ppm_diff A.ppm B.ppm [LEVELS] (two 8-bit binary PPM pictures of one size)\n",
               stderr);
    return 2;
  }
  const int levels = argc == 4 ? std::atoi(argv[3]) : 0;
  const size_t pixels = static_cast<size_t>(a.width * a.height);
  size_t differing = 0;
  for (size_t i = 0; i < pixels; ++i) {
    bool differs = false;
    for (size_t c = 3 * i; c < 3 * i + 3; ++c) {
      const int d =
          static_cast<unsigned char>(a.samples[c]) - static_cast<unsigned char>(b.samples[c]);
      differs = differs || d > levels || -d > levels;
    }
    differing += differs;
  }
  std::printf("%zu %zu\n", differing, pixels);
  return 0;
}
