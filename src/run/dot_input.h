// The dot file as the passes read it: opened by name or taken from standard input,
// and copied first when it cannot be read a second time.
#ifndef ZERB_RUN_DOT_INPUT_H_
#define ZERB_RUN_DOT_INPUT_H_

#include <string>

namespace zerb {

// Opens the dot file `name` for reading; "-" is standard input. Returns the
// descriptor, or -1 with errno set.
int open_dot_file(const std::string& name);

// Why a copy could not be made.
enum class CopyFault { kNone, kRead, kTemporary };

// A descriptor that reads the dot file `fd` from its start as often as the passes
// need. `fd` itself when it is a file at its start; otherwise (a pipe, a terminal,
// a file read part way) the rest of it copied into an unnamed temporary file in
// TMPDIR (or /tmp), which is gone however the run ends, and the copy is returned.
// On failure returns -1 with `fault`, `error` (errno) and `folder` set.
int readable_twice(int fd, CopyFault& fault, int& error, std::string& folder);

}  // namespace zerb

#endif  // ZERB_RUN_DOT_INPUT_H_
