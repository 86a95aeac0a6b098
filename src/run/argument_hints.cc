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

// The command that reads the file `name`: an SWC tree's says so, silencing the note
// its name's ending would give.
std::string convert_command(std::string_view name) {
  return (names_swc_file(name) ? "zerb --swc -i " : "zerb -i ") + shell_word(name);
}

}  // namespace

void hint_invalid_option(const RunReport& report, std::string_view arg) {
  if (names_a_file(arg)) {
    diagnose(report, "note: '" + std::string(arg) + "' is a file; to convert it, write: " +
                         convert_command(arg));
  }
  const std::string_view nearest = nearest_long_option(arg);
  if (!nearest.empty()) diagnose(report, "note: did you mean --" + std::string(nearest) + "?");
}

void point_at_help(const RunReport& report, bool line_open) {
  // On a terminal the console's open line would run into the note.
  if (line_open && report.console_on_terminal && report.errors_on_terminal) {
    if (OutStream* err = begin_diagnostic(report)) err->put('\n');
  }
  diagnose(report, "note: zerb --help lists the long options as well");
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
