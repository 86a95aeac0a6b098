// Safe replacement of the scene file.
//
// The scene is written into an unnamed file in the scene's own folder, which a run
// that fails or is killed (SIGKILL included) leaves nowhere. A complete new scene
// is linked under its own name; one that replaces an old scene gets a short
// temporary name and is renamed over it at once, with every signal held off. A
// file system without unnamed files gets a named temporary file, which handlers
// for every ending signal remove.
#include "run/scene_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>  // snprintf
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/temp_file.h"

namespace zerb {

namespace {

// Blocks that stay in the core's second-level cache until write() copies them
// out: with 1 MB blocks the kernel's copy ran at half the speed.
constexpr size_t kSceneBufferSize = 1 << 18;

// The signals whose default action ends the process and that a program may catch.
// SIGXFSZ is not among them: the run ignores it, so that a file size limit is a
// failed write.
const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGABRT, SIGSEGV,
                              SIGBUS,  SIGFPE,  SIGILL,    SIGSYS,  SIGTRAP,
#ifdef SIGPWR
                              SIGPWR,
#endif
#ifdef SIGSTKFLT
                              SIGSTKFLT,
#endif
};

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

// Holds off every signal that can be held while it lives, so that a name is never
// made without being known to the handler, nor left between link and rename.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// What a signal handler can reach: the named temporary file to remove, and the
// note saying that the scene was written. One scene is written per process. The
// handlers run on the main thread alone (every other thread blocks every signal),
// and these change only while the main thread holds every signal.
volatile sig_atomic_t pending_dir = -1;
char pending_name[32];
const char* volatile written_note = nullptr;
volatile size_t written_note_size = 0;

extern "C" void end_by_signal(int sig) {
  if (pending_dir >= 0) unlinkat(pending_dir, pending_name, 0);
  if (written_note != nullptr) {
    const ssize_t ignored = write(STDERR_FILENO, written_note, written_note_size);
    (void)ignored;
  }
  // The process ends as the signal's own action ends it, with its status.
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = end_by_signal;
  action.sa_mask = ending_signals();  // a second signal waits: the first one ends the run
  auto install = [&action](int sig) {
    struct sigaction old;
    // A signal the caller chose to ignore stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    sigaction(sig, &action, nullptr);
  };
  for (int sig : kEndingSignals) install(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig);
}

// A short temporary name of fixed length, so that it fits wherever the scene's
// own name fits.
void temp_name(char (&name)[32], unsigned attempt) {
  std::snprintf(name, sizeof name, ".zerb-%08x%02x", static_cast<unsigned>(getpid()),
                attempt & 0xffu);
}

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `name` to the file they end at (which may not exist
// yet). Returns false with errno set on a loop or an unreadable link.
bool follow_links(const std::string& name, std::string& target) {
  target = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(n));
    target = (link[0] == '/') ? link : dir_of(target) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// "cannot VERB a temporary file in folder 'FOLDER' for scene file 'NAME'".
std::string temporary_file_fault(const char* verb, const std::string& folder,
                                 const std::string& name) {
  return std::string("cannot ") + verb + " a temporary file in folder " + quoted(folder) +
         " for scene file " + quoted(name);
}

}  // namespace

bool names_open_file(const std::string& name, int fd) {
  struct stat a, b;
  if (fstat(fd, &a) != 0 || stat(name.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_open_file(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool names_standard_output(const std::string& name) {
  if (name == "-") return true;
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return false;
  // Another device (/dev/null, /dev/full) is written in place as before.
  const bool stream = S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
                      isatty(STDOUT_FILENO);
  return stream && names_open_file(name, STDOUT_FILENO);
}

void hold_signals_to_the_end() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

SceneFile::~SceneFile() {
  if (written_note == note_.data()) {
    SignalsHeld held;
    written_note = nullptr;
    written_note_size = 0;
  }
  discard();
}

bool SceneFile::fail(const std::string& what, int err) {
  why_ = what + ": " + std::strerror(err);
  discard();
  return false;
}

void SceneFile::discard() {
  out_.reset();
  if (spool_fd_ >= 0) close(spool_fd_);
  spool_fd_ = -1;
  if (named_) {
    SignalsHeld held;
    char name[32];
    std::memcpy(name, pending_name, sizeof name);
    pending_dir = -1;
    named_ = false;
    if (unlinkat(dir_fd_, name, 0) != 0) {
      // The folder no longer lets us remove it: emptied, where its permissions
      // allow, and named.
      const int err = errno;
      const int fd = fd_ >= 0 ? fd_ : openat(dir_fd_, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        const int emptied = ftruncate(fd, 0);
        (void)emptied;
        if (fd != fd_) close(fd);
      }
      left_behind_ = "cannot remove temporary file " + quoted(dir_of(target_) + "/" + name) +
                     ": " + std::strerror(err);
    }
  }
  if (fd_ >= 0 && owns_fd_) close(fd_);
  fd_ = -1;
  if (dir_fd_ >= 0) close(dir_fd_);
  dir_fd_ = -1;
}

void SceneFile::open_standard_output() {
  fd_ = STDOUT_FILENO;
  owns_fd_ = false;
  name_.assign(1, '-');  // a literal here trips a false warning of g++ 12
  out_ = std::make_unique<OutStream>(file_target(fd_), kSceneBufferSize);
}

bool SceneFile::open(const std::string& name) {
  name_ = name;
  const std::string cannot_open = "cannot open scene file " + quoted(name);
  if (name.empty()) return fail(cannot_open, ENOENT);
  struct stat st;
  // Asked of the name itself: links like /dev/stdout only the kernel can follow.
  if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A terminal, /dev/null, a pipe: written in place, there is nothing to keep.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return fail(cannot_open, errno);
    out_ = std::make_unique<OutStream>(file_target(fd_), kSceneBufferSize);
    return true;
  }
  if (!follow_links(name, target_)) return fail(cannot_open, errno);
  const bool exists = stat(target_.c_str(), &st) == 0;
  // A name too long, or a folder on its way that is not one.
  if (!exists && errno != ENOENT) return fail(cannot_open, errno);
  if (exists) {
    // Refuse a scene file we could not have written, as a plain open would.
    int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return fail(cannot_open, errno);
    close(probe);
  }
  const std::string dir = dir_of(target_);
  base_ = base_of(target_);
  dir_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return fail(cannot_open, errno);

  if (try_unnamed_) {
    fd_ = openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } else {
    errno = EOPNOTSUPP;
  }
  unnamed_ = fd_ >= 0;
  if (!unnamed_ && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    install_handlers();
    SignalsHeld held;
    for (unsigned attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
      temp_name(pending_name, attempt);
      fd_ = openat(dir_fd_, pending_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ >= 0) {
      named_ = true;
      pending_dir = dir_fd_;
    }
  }
  if (fd_ < 0) {
    return fail(temporary_file_fault("create", dir, name), errno);
  }
  if (exists) {
    // The replacement keeps the old file's permissions and, where allowed, owner.
    fchmod(fd_, st.st_mode & 07777);
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      if (fchown(fd_, st.st_uid, st.st_gid) != 0) fchmod(fd_, st.st_mode & 0777);
    }
  }
  out_ = std::make_unique<OutStream>(own_file_target(fd_), kSceneBufferSize);
  return true;
}

bool SceneFile::go_back_over() {
  if (unseen_until_commit()) return true;
  spool_folder_ = temporary_folder();
  spool_fd_ = unnamed_file(spool_folder_);
  if (spool_fd_ < 0) {
    return fail(temporary_file_fault("create", spool_folder_, name_), errno);
  }
  out_ = std::make_unique<OutStream>(own_file_target(spool_fd_), kSceneBufferSize);
  return true;
}

bool SceneFile::commit(std::string note) {
  const std::string cannot_write = "cannot write scene file " + quoted(name_);
  out_->flush();
  if (out_->failed()) {
    // Where the scene waited in a temporary file, that file is what could not be
    // written, not the scene's own place.
    if (spool_fd_ < 0) return fail(cannot_write, out_->error());
    return fail(temporary_file_fault("write", spool_folder_, name_), out_->error());
  }
  const uint64_t size = out_->size();
  out_.reset();  // gives back the room allocated past the file's end, while it is open
  if (spool_fd_ >= 0) {
    // Copied to where it goes, now that it is complete.
    OutStream to(fd_target(fd_), kSceneBufferSize);
    to.write_file(spool_fd_, size);
    to.flush();
    close(spool_fd_);
    spool_fd_ = -1;
    if (to.failed()) return fail(cannot_write, to.error());
  }
  note_ = std::move(note);
  install_handlers();
  if (!unnamed_ && !named_) {
    // Written in place: complete once closed.
    const int closed = owns_fd_ ? close(fd_) : 0;
    fd_ = -1;
    if (closed != 0) return fail(cannot_write, errno);
    SignalsHeld held;
    publish_note();
    return true;
  }
  // Over an old scene, the new one's data is sent on its way to the disk now, and
  // the old one is kept open until after the rename: else the rename would wait for
  // both (ext4 writes a file's data when it is renamed over another, and the last
  // name gone frees the old file's blocks) while every signal is held.
  struct stat st;
  const bool replacing = fstatat(dir_fd_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  int replaced = -1;
  if (replacing) {
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    replaced = openat(dir_fd_, base_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  const bool placed = put_in_place(replacing, cannot_write);
  if (replaced >= 0) close(replaced);
  if (placed) discard();
  return placed;
}

bool SceneFile::link_unnamed(const char* name) {
  char proc_path[32];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd_);
  int r = linkat(AT_FDCWD, proc_path, dir_fd_, name, AT_SYMLINK_FOLLOW);
  if (r != 0 && errno == ENOENT) {
    // No /proc: the direct way, which needs more privilege.
    r = linkat(fd_, "", dir_fd_, name, AT_EMPTY_PATH);
  }
  return r == 0;
}

bool SceneFile::put_in_place(bool replacing, const std::string& cannot_write) {
  SignalsHeld held;
  bool linked = false;  // the scene has its own name already
  if (unnamed_) {
    int err = 0;
    if (!replacing) {
      // A new scene needs no temporary name, which a failure could leave behind.
      linked = link_unnamed(base_.c_str());
      err = errno;
      if (!linked && err != EEXIST) return fail(cannot_write, err);
    }
    // The name is taken (made meanwhile, if it was new): a temporary name and a rename.
    for (unsigned attempt = 0; !linked && !named_ && attempt < 100; ++attempt) {
      temp_name(pending_name, attempt);
      if (link_unnamed(pending_name)) {
        named_ = true;
      } else if ((err = errno) != EEXIST) {
        break;
      }
    }
    if (!linked && !named_) return fail(cannot_write, err);
    if (named_) pending_dir = dir_fd_;
  }
  const int closed = close(fd_);
  const int close_error = errno;
  fd_ = -1;
  if (closed != 0) {
    if (linked) unlinkat(dir_fd_, base_.c_str(), 0);  // a new file of our own, not complete
    return fail(cannot_write, close_error);
  }
  if (named_) {
    if (renameat(dir_fd_, pending_name, dir_fd_, base_.c_str()) != 0) {
      return fail(cannot_write, errno);
    }
    pending_dir = -1;
    named_ = false;
  }
  publish_note();
  return true;
}

void SceneFile::publish_note() {
  if (note_.empty()) return;
  written_note = note_.data();
  written_note_size = note_.size();
}

}  // namespace zerb
