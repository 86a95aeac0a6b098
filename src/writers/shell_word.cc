// Shell words for the commands the program suggests.
#include "writers/shell_word.h"

#include <algorithm>

namespace zerb {

namespace {

// Turns text into one shell word: plain characters pass unquoted, while other text, the empty one
// included, is wrapped in single quotes.
bool shell_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("._-/+,=:@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_word(std::string_view text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), shell_plain)) {
    return std::string(text);
  }
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      const bool control = static_cast<unsigned char>(c) < 32 || c == 127;
      word += control ? '?' : c;
    }
  }
  word += '\'';
  return word;
}

}  // namespace zerb
