// Process and file helpers for the tests.
#include "process_util.h"

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/usage.h"
#include "common/out_stream.h"

namespace zerb::testing {

// Starts programs through fork, a pipe and execv, and gives the tests temporary folders, file
// access and a glTF validator run built on top of that. The program lookup, the validator and the
// zerb runs all go through one routine, which collects standard output to its end and then the
// exit status. Standard error is not redirected, so a program's messages there land in the test's
// own.
ProcessResult run_process(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& dir) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  // Holds pointers into `binary` and `args`, which both outlive the child's execv.
  std::vector<char*> argv = exec_args(binary, args);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    // The change of folder precedes execv, so a relative `binary` is looked up from `dir`. _exit
    // ends the child without running the test process's exit handlers or flushing its copied stdio
    // buffers.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across execv, so the default has to be restored here.
    signal(SIGPIPE, SIG_DFL);  // as a shell would start it, whatever the test process ignores
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held its own write end open, read would never report the end of the output.
  close(out[1]);
  ProcessResult result;
  char buf[65536];
  for (;;) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
  // block in write and never exit.
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<char*> exec_args(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

ProcessResult run_zerb_binary(const std::vector<std::string>& args, const std::string& dir) {
  return run_process(ZERB_BINARY, args, dir);
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zerb-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `tmpl` then holds the real folder name.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Errors go into `ec`, since a destructor must not throw.
  std::error_code ec;
  // Tests may leave folders without write permission behind.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder is opened up before the iterator's next step descends into it. Links are left out
    // because chmod would follow them and change their target.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

DotFile::DotFile(const std::string& text) {
  write_file(dir_.file("dots"), text);
  fd_ = open(dir_.file("dots").c_str(), O_RDONLY);
}

// The body runs before `dir_` is destroyed, so the descriptor is closed before its folder is
// removed.
DotFile::~DotFile() { close(fd_); }

// A file that cannot be opened reads as empty text, so the render tests' atoi takes a missing
// exit_code as 0.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the text can be read back at once, as DotFile does.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string usage_text() {
  std::string s;
  OutStream out(&s);
  print_usage(out);
  out.flush();
  return s;
}

std::string find_program(const TempDir& dir, const std::string& name) {
  const auto r = run_process("/bin/sh", {"-c", "command -v " + name}, dir.path());
  return r.exit_code == 0 ? r.output.substr(0, r.output.find('\n')) : "";
}

std::string node_modules() {
  // A variable that is set but empty is returned as it is; only an unset one falls back to the
  // home folder.
  if (const char* dir = std::getenv("ZERB_NODE_MODULES")) return dir;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.cache/zerb/node_modules";
}

std::vector<ValidatorReport> run_validator(const TempDir& dir, const std::string& node,
                                           const std::string& modules,
                                           const std::vector<std::string>& files) {
  const std::string script = dir.file("validate.js");
  write_file(script,
             "const v = require('" + modules + "/gltf-validator');\n"
             "const fs = require('fs');\n"
             "(async () => {\n"
             "  for (const f of process.argv.slice(2)) {\n"
             "    const r = await v.validateBytes(new Uint8Array(fs.readFileSync(f)));\n"
             "    const i = r.issues;\n"
             "    console.log(i.numErrors, i.numWarnings, f,\n"
             "                i.messages.map(m => m.code + ' ' + m.pointer).join('; '));\n"
             "  }\n"
             "})();\n");
  // Node puts itself and the script first in process.argv, hence the script's slice(2).
  std::vector<std::string> args = {script};
  args.insert(args.end(), files.begin(), files.end());
  const ProcessResult r = run_process(node, args, dir.path());
  std::vector<ValidatorReport> reports;
  if (r.exit_code != 0) return reports;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    ValidatorReport report;
    std::istringstream words(line);
    // A line starting "0 2 a.glb" gives 0 errors and 2 warnings; the rest is kept only in `line`.
    words >> report.errors >> report.warnings;
    report.line = line;
    reports.push_back(report);
  }
  return reports;
}

}  // namespace zerb::testing
