// Turns the command line into the run's settings.
#ifndef ZERB_RUN_OPTIONS_H_
#define ZERB_RUN_OPTIONS_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"
#include "common/out_stream.h"

namespace zerb {

// An argument read as an option letter with its value joined on, as a bare file
// name is read: "input.dat" is /i with the value "nput.dat".
struct JoinedValue {
  std::string_view arg;
  char letter;  // as typed
  std::string_view value;
};

// Reads `args` (the arguments after the program name). With no arguments writes
// the usage and throws RunExit{0}; on a bad, repeated, incomplete or conflicting
// option writes its message and throws RunExit{1} (UsageFault where the message
// follows the usage, InvalidOption for an argument that is no option). `joined`,
// when given, receives the value options given joined to their letter; `notes`
// the notes and warnings for standard error ("note: ...") of a name whose ending
// chose what no option did, also when a conflict then ends the run.
RunSettings parse_options(const std::vector<std::string_view>& args, OutStream& console,
                          std::vector<JoinedValue>* joined = nullptr,
                          std::vector<std::string>* notes = nullptr);

// True when `name` ends in ".swc", in any case: such an input is read as an SWC tree.
bool names_swc_file(std::string_view name);
// Names that a molecule's file ends in (.pdb, .ent, .cif, each also with .gz), and
// a trajectory's (.xyz), in any case.
bool names_pdb_file(std::string_view name);
bool names_xyz_file(std::string_view name);

// True when `name` ends in ".csv" or ".tsv", in any case: such an input is read as
// a table of numbers.
bool names_table_file(std::string_view name);

// The long option nearest to `arg`, an unknown "--NAME" or "--NAME=VALUE", without
// its "--"; empty when none is within two edits.
std::string_view nearest_long_option(std::string_view arg);

}  // namespace zerb

#endif  // ZERB_RUN_OPTIONS_H_
