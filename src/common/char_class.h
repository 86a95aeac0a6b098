// Character classes of the dot file and the command line: plain 7-bit ASCII, so a
// byte of 128 or more is neither white space nor a digit.
#ifndef ZERB_COMMON_CHAR_CLASS_H_
#define ZERB_COMMON_CHAR_CLASS_H_

namespace zerb {

// Characters 9 to 13 and the blank.
constexpr bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters 0 to 31 and 127, which a terminal acts on instead of showing.
constexpr bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

}  // namespace zerb

#endif  // ZERB_COMMON_CHAR_CLASS_H_
