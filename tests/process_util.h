// Runs the built zerb binary as a process, for tests of its exact console and files.
#ifndef ZERB_TESTS_PROCESS_UTIL_H_
#define ZERB_TESTS_PROCESS_UTIL_H_

#include <string>
#include <vector>

namespace zerb::testing {

struct ProcessResult {
  int exit_code = -1;   // -1 when killed by a signal
  std::string output;   // everything written to standard output
};

// Runs `binary` with `args` in directory `dir`, standard input from /dev/null.
ProcessResult run_process(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& dir);
// Runs the zerb binary under test.
ProcessResult run_zerb_binary(const std::vector<std::string>& args, const std::string& dir);

// The argument vector of `program` run with `args`, pointing into both, for execv.
// Made before a fork: another thread of the test may hold the allocator's locks, so a
// child only makes system calls until it runs the program.
std::vector<char*> exec_args(const std::string& program, const std::vector<std::string>& args);

// A fresh empty directory, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The file `text` in a temporary folder, open for reading as fd() while it lives.
class DotFile {
 public:
  explicit DotFile(const std::string& text);
  ~DotFile();
  DotFile(const DotFile&) = delete;
  DotFile& operator=(const DotFile&) = delete;
  int fd() const { return fd_; }

 private:
  TempDir dir_;
  int fd_ = -1;
};

// The path of the program `name` on PATH, or empty where there is none.
std::string find_program(const TempDir& dir, const std::string& name);
// Where npm installs the tests' node packages: ZERB_NODE_MODULES, or where .ci/run
// puts them (~/.cache/zerb/node_modules).
std::string node_modules();
// What the glTF Validator (in `modules`, run by `node`) found in each GLB of `files`,
// in their order: its counts of errors and warnings, and its line, which names each
// message's code and pointer. Empty where the validator could not be run.
struct ValidatorReport {
  int errors = -1, warnings = -1;
  std::string line;
};
std::vector<ValidatorReport> run_validator(const TempDir& dir, const std::string& node,
                                           const std::string& modules,
                                           const std::vector<std::string>& files);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
// Names of the entries of `dir`, sorted.
std::vector<std::string> list_dir(const std::string& dir);

// The usage text as the program writes it.
std::string usage_text();

}  // namespace zerb::testing

#endif  // ZERB_TESTS_PROCESS_UTIL_H_
