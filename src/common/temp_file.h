// Unnamed temporary files, for what the run holds on disk rather than in memory.
#ifndef ZERB_COMMON_TEMP_FILE_H_
#define ZERB_COMMON_TEMP_FILE_H_

#include <string>

namespace zerb {

// The folder of temporary files: TMPDIR, else /tmp.
std::string temporary_folder();

// An unnamed file in `folder`, open for reading and writing; -1 with errno set.
// Gone however the process ends.
int unnamed_file(const std::string& folder);

}  // namespace zerb

#endif  // ZERB_COMMON_TEMP_FILE_H_
