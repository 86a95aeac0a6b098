// The scene file, written where no name shows it and moved into place only when
// the run succeeds, so a failed or killed run leaves an existing scene untouched.
#ifndef ZERB_RUN_SCENE_FILE_H_
#define ZERB_RUN_SCENE_FILE_H_

#include <memory>
#include <string>

#include "common/out_stream.h"

namespace zerb {

class SceneFile {
 public:
  // With `unnamed_files` false, always a named temporary file, as on a file system
  // that has no unnamed ones.
  explicit SceneFile(bool unnamed_files = true) : try_unnamed_(unnamed_files) {}
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~SceneFile();

  // Prepares to write the scene named `name`; false when it cannot be written,
  // with why() saying so.
  bool open(const std::string& name);
  // Writes the scene through standard output, at its current offset.
  void open_standard_output();
  // For a scene whose text is gone back over before it ends (a header's counts):
  // one that open() would write in place goes into an unnamed temporary file first,
  // copied to its device, pipe or standard output at commit(). False, with why()
  // saying so, when no such file can be made.
  bool go_back_over();
  OutStream& stream() { return *out_; }
  // True while the scene goes into a temporary file that nobody reads before
  // commit(); false for a device, a pipe or standard output, written as it goes.
  bool unseen_until_commit() const { return unnamed_ || named_ || spool_fd_ >= 0; }
  // Flushes and closes the scene and moves it onto its name; false when any write
  // failed, in which case an existing scene file is left as it was. From then on,
  // while this object lives, a signal that ends the process first writes `note` to
  // standard error: the scene is in place although the run did not finish.
  bool commit(std::string note = "");
  // What failed and the system's reason, after open() or commit() returned false.
  const std::string& why() const { return why_; }
  // Drops a scene not committed, removing its temporary file (as the destructor
  // would).
  void discard();
  // After discard(): the temporary file that could not be removed, and why (the
  // folder turned read-only); empty when none.
  const std::string& left_behind() const { return left_behind_; }

 private:
  bool fail(const std::string& what, int err);
  // Gives the unnamed file the name `name` in its folder; false with errno set.
  bool link_unnamed(const char* name);
  // Names the closed scene: its own name, or a temporary one renamed over the
  // scene it replaces. Holds every signal meanwhile.
  bool put_in_place(bool replacing, const std::string& cannot_write);
  // Lets the signal handler write note_.
  void publish_note();

  std::string name_;    // as the user gave it
  std::string target_;  // the file replaced: the scene name with links followed
  std::string base_;    // its last component, within dir_fd_
  bool try_unnamed_;
  int dir_fd_ = -1;     // the target's folder, while a temporary file waits there
  bool unnamed_ = false;  // the temporary file has no name until commit()
  bool named_ = false;    // a temporary file of that name exists in dir_fd_
  int fd_ = -1;
  bool owns_fd_ = true;  // false for standard output
  int spool_fd_ = -1;    // the scene's text on its way to a device written in place
  std::string spool_folder_;  // where spool_fd_ is: the folder of temporary files
  std::unique_ptr<OutStream> out_;
  std::string why_;
  std::string note_;  // for a signal once the scene is in place
  std::string left_behind_;
};

// Holds every signal for the rest of the process: once the run's last byte is out,
// its exit code stands.
void hold_signals_to_the_end();

// True when the path `name` is the file open as `fd` (same device and inode).
bool names_open_file(const std::string& name, int fd);
// True when the descriptors `a` and `b` are open on one file.
bool same_open_file(int a, int b);
// True when the scene name `name` is "-" or the file, pipe or terminal that
// standard output is: the scene then goes through standard output as it stands.
bool names_standard_output(const std::string& name);

}  // namespace zerb

#endif  // ZERB_RUN_SCENE_FILE_H_
