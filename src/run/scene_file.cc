// Safe replacement of the scene file.
#include "run/scene_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>     // rename
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerb {

namespace {

// Blocks that stay in the core's second-level cache until write() copies them
// out: with 1 MB blocks the kernel's copy ran at half the speed.
constexpr size_t kSceneBufferSize = 1 << 18;

// The temporary file to remove when an interrupt ends the run. A signal handler
// can reach nothing else; one scene is written per process.
char pending_temp[4096];
volatile sig_atomic_t pending_temp_set = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temp_and_die(int sig) {
  if (pending_temp_set) unlink(pending_temp);
  signal(sig, SIG_DFL);
  raise(sig);
}

void watch_temp(const std::string& path) {
  if (path.size() >= sizeof pending_temp) return;
  std::memcpy(pending_temp, path.c_str(), path.size() + 1);
  pending_temp_set = 1;
  for (int sig : kCleanupSignals) {
    struct sigaction old;
    // An interrupt the caller chose to ignore stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    signal(sig, remove_temp_and_die);
  }
}

void unwatch_temp() { pending_temp_set = 0; }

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
// yet). Returns false on a loop or an unreadable link.
bool follow_links(const std::string& name, std::string& target) {
  target = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) return false;
    link.resize(static_cast<size_t>(n));
    target = (link[0] == '/') ? link : dir_of(target) + "/" + link;
  }
  return false;
}

}  // namespace

bool names_open_file(const std::string& name, int fd) {
  struct stat a, b;
  if (fstat(fd, &a) != 0 || stat(name.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

SceneFile::~SceneFile() { discard(); }

void SceneFile::discard() {
  out_.reset();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  unwatch_temp();
  temp_.clear();
}

bool SceneFile::open(const std::string& name) {
  if (name.empty()) return false;
  struct stat st;
  // Asked of the name itself: links like /dev/stdout only the kernel can follow.
  if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A terminal, /dev/null, a pipe: written in place, there is nothing to keep.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    out_ = std::make_unique<OutStream>(fd_, kSceneBufferSize);
    return true;
  }
  if (!follow_links(name, target_)) return false;
  bool exists = stat(target_.c_str(), &st) == 0;
  if (exists) {
    // Refuse a scene file we could not have written, as a plain open would.
    int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return false;
    close(probe);
  }
  const std::string stem = dir_of(target_) + "/." + base_of(target_) + ".zerb-";
  for (unsigned attempt = 0; fd_ < 0; ++attempt) {
    if (attempt == 100) {
      temp_.clear();  // the last name tried is someone else's file
      return false;
    }
    temp_ = stem + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      temp_.clear();
      return false;
    }
  }
  watch_temp(temp_);
  if (exists) {
    // The replacement keeps the old file's permissions and, where allowed, owner.
    fchmod(fd_, st.st_mode & 07777);
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      if (fchown(fd_, st.st_uid, st.st_gid) != 0) fchmod(fd_, st.st_mode & 0777);
    }
  }
  out_ = std::make_unique<OutStream>(fd_, kSceneBufferSize);
  return true;
}

bool SceneFile::commit() {
  out_->flush();
  bool ok = !out_->failed();
  out_.reset();
  if (close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok && !temp_.empty()) {
    ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (ok) {
      unwatch_temp();
      temp_.clear();
    }
  }
  discard();
  return ok;
}

}  // namespace zerb
