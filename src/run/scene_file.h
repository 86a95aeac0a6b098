// The scene file, written under a temporary name beside it and moved into place
// only when the run succeeds, so a failed run leaves an existing scene untouched.
#ifndef ZERB_RUN_SCENE_FILE_H_
#define ZERB_RUN_SCENE_FILE_H_

#include <memory>
#include <string>

#include "writers/out_stream.h"

namespace zerb {

class SceneFile {
 public:
  SceneFile() = default;
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~SceneFile();

  // Prepares to write the scene named `name`; false when it cannot be written.
  bool open(const std::string& name);
  OutStream& stream() { return *out_; }
  // Flushes and closes the scene and moves it onto its name; false when any write
  // failed, in which case an existing scene file is left as it was.
  bool commit();

 private:
  void discard();

  std::string target_;  // the file replaced: the scene name with links followed
  std::string temp_;    // empty when writing the target directly
  int fd_ = -1;
  std::unique_ptr<OutStream> out_;
};

// True when the path `name` is the file open as `fd` (same device and inode).
bool names_open_file(const std::string& name, int fd);

}  // namespace zerb

#endif  // ZERB_RUN_SCENE_FILE_H_
