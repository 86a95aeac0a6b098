// A bare file name is read as options: "spiral.zrb" is no option, "input.dat" is /i
// with the value "nput.dat". The hints say what to type instead.
#include "run/argument_hints.h"

#include <string>
#include <sys/stat.h>

#include "common/diagnostics.h"
#include "writers/shell_word.h"

namespace zerb {

namespace {

// Something other than a folder stands under `name`.
bool names_a_file(std::string_view name) {
  struct stat st;
  return !name.empty() && stat(std::string(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string convert_command(std::string_view name) { return "zerb -i " + shell_word(name); }

}  // namespace

void hint_invalid_option(const RunReport& report, std::string_view arg) {
  if (!names_a_file(arg)) return;
  diagnose(report, "note: '" + std::string(arg) + "' is a file; to convert it, write: " +
                    convert_command(arg));
}

void hint_joined_file(const RunReport& report, const std::vector<JoinedValue>& joined,
                      bool default_input) {
  for (const JoinedValue& j : joined) {
    const bool input = j.letter == 'i' || j.letter == 'I';
    if (!default_input && !input) continue;
    if (!names_a_file(j.arg) || (input && names_a_file(j.value))) continue;
    std::string text = "note: '";
    text += j.arg;
    text += "' was read as /";
    text += static_cast<char>(j.letter | 0x20);  // the letter in lower case
    text += ' ';
    text += j.value;
    text += "; to read the file ";
    text += j.arg;
    text += ", write: ";
    text += convert_command(j.arg);
    diagnose(report, text);
    return;
  }
}

}  // namespace zerb
