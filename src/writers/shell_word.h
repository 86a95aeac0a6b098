// Text a user can paste into a POSIX shell as one word.
#ifndef ZERB_WRITERS_SHELL_WORD_H_
#define ZERB_WRITERS_SHELL_WORD_H_

#include <string>
#include <string_view>

namespace zerb {

// `text` as it is when every character is plain, else in single quotes; a control
// byte, which would break the line it stands on, becomes '?'.
std::string shell_word(std::string_view text);

}  // namespace zerb

#endif  // ZERB_WRITERS_SHELL_WORD_H_
