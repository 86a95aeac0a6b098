// Control bytes escaped for a terminal, kept as they are for files and pipes.
#include "common/shown_name.h"

#include "common/char_class.h"

namespace zerb {

void write_shown(OutStream& out, std::string_view text, bool on_terminal) {
  if (!on_terminal) {
    out.write(text);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    if (is_control(ch)) {
      const auto c = static_cast<unsigned char>(ch);
      const char escaped[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      out.write(std::string_view(escaped, sizeof escaped));
    } else {
      out.put(ch);
    }
  }
}

}  // namespace zerb
