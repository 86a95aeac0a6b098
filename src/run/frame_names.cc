// The frame number of an output name, parsed by hand: the user's text is no format.
#include "run/frame_names.h"

namespace zerb {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// `part` points at the text being filled: `before` until a number is read, `after` from then on.
// `fault` is written only when nothing is returned.
std::optional<FrameNames> read_frame_names(std::string_view name, std::string& fault) {
  FrameNames names;
  std::string* part = &names.before;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      *part += name[i];
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    // %d or %0Nd: a zero, then up to two digits of width.
    size_t j = i + 1;
    int width = 0;
    const bool padded = j < name.size() && name[j] == '0';
    if (padded) {
      ++j;
      while (j < name.size() && digit(name[j]) && j < i + 4) width = width * 10 + (name[j++] - '0');
    }
    // A leading zero needs a width from 1 to 20, so %0d, %5d and %021d are refused. In %0123d the
    // digit loop stops after 12 and finds 3 where the d must be.
    const bool number = j < name.size() && name[j] == 'd' && (!padded || width > 0) &&
                        width <= 20;
    if (!number || names.numbered) {
      fault = "the output name '" + std::string(name) + "' holds " +
              (number ? "a second frame number at character " : "a '%' at character ") +
              std::to_string(i + 1) +
              "; a frame's number is written %d or %0Nd (as in frame%04d.pov), once, and a "
              "percent sign %%";
      return std::nullopt;
    }
    names.numbered = true;
    names.width = width;
    part = &names.after;
    // `j` is at the d, and the loop's own step moves past it.
    i = j;
  }
  return names;
}

std::string frame_name(const FrameNames& names, uint64_t number) {
  if (!names.numbered) return names.before;
  std::string digits = std::to_string(number);
  // Width 4 turns 7 into 0007, while 12345 stays whole, as the width never cuts digits.
  if (digits.size() < static_cast<size_t>(names.width)) {
    digits.insert(0, static_cast<size_t>(names.width) - digits.size(), '0');
  }
  return names.before + digits + names.after;
}

}  // namespace zerb
