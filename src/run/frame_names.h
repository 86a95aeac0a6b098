// The numbered names of a trajectory's scene files: an output name holding one
// printf-style number (%d, %0Nd), read here and never handed to printf.
#ifndef ZERB_RUN_FRAME_NAMES_H_
#define ZERB_RUN_FRAME_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zerb {

struct FrameNames {
  std::string before, after;  // the name's text around the number, %% read as %
  int width = 0;              // the number's least digits, zero-padded
  bool numbered = false;      // the name holds a number
};

// Reads `name`: %d or %0Nd (N up to 20) once, %% for a percent sign. Any other %
// leaves `fault` saying what is wrong, and returns nothing.
std::optional<FrameNames> read_frame_names(std::string_view name, std::string& fault);

// The name of frame `number`; the name as it reads when it holds no number.
std::string frame_name(const FrameNames& names, uint64_t number);

}  // namespace zerb

#endif  // ZERB_RUN_FRAME_NAMES_H_
