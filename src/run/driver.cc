// The run, step by step, from the command line to the exit code.
#include "run/driver.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <string>
#include <unistd.h>

#include "input/check_input.h"
#include "input/line_reader.h"
#include "input/swc_check.h"
#include "input/table_reader.h"
#include "run/argument_hints.h"
#include "common/diagnostics.h"
#include "run/collapse_warning.h"
#include "run/generation.h"
#include "run/input_watch.h"
#include "run/frame_names.h"
#include "run/molecule_runs.h"
#include "run/dot_input.h"
#include "run/options.h"
#include "common/report.h"
#include "run/scene_file.h"
#include "common/shown_name.h"
#include "common/temp_file.h"
#include "common/worker_thread.h"
#include "run/usage.h"
#include "formats/format_sink.h"
#include "pass/generate.h"
#include "formats/format_table.h"
#include "mesh_formats/mesh_format.h"

namespace zerb {

namespace {

// Closes the dot file however the run ends, unless it is standard input.
struct FileDescriptor {
  int fd = -1;
  bool owned = true;
  ~FileDescriptor() {
    if (fd >= 0 && owned) close(fd);
  }
};

// The dot file as standard error names it.
std::string dot_file_words(const RunSettings& s) {
  const std::string& name = s.input_name;
  return name == "-" ? "standard input" : (s.table ? "table '" : "dot file '") + name + "'";
}

// One run, step by step: it reads the options, opens both files, makes the dot file
// readable twice, checks and generates, and commits the scene.
class Run {
 public:
  Run(RunReport& report, SceneFile& scene) : report_(report), scene_(scene) {}

  void go(const std::vector<std::string_view>& args) {
    read_options(args);
    open_files();
    make_readable_twice();
    check_and_generate();
    commit();
  }

  // What a run that ends by an exception says about its dot file.
  void diagnose_dot_file(const char* what, int error, const std::string& more = "") const {
    diagnose(report_, std::string(what) + dot_file_words(s_) + more + ": " +
                          std::strerror(error));
  }

 private:
  void read_options(const std::vector<std::string_view>& args) {
    std::vector<std::string> notes;
    try {
      s_ = parse_options(args, *report_.console, &joined_, &notes);
    } catch (const InvalidOption& e) {
      hint_invalid_option(report_, e.arg);
      point_at_help(report_, e.line_open);
      throw;
    } catch (const UsageFault& e) {
      point_at_help(report_, e.line_open);
      throw;
    } catch (const RunExit&) {
      // What a name's ending chose explains the conflict it met.
      for (const std::string& note : notes) diagnose(report_, note);
      throw;
    }
    s_.scene_on_standard_output = names_standard_output(s_.output_name);
    if (s_.scene_on_standard_output) {
      // The stream holds the scene alone; the console text goes beside it.
      report_.console = report_.errors;
      report_.console_on_terminal = report_.errors_on_terminal;
    }
    if (!s_.quiet) print_banner(*report_.console);
    for (const std::string& note : notes) diagnose(report_, note);
    if (s_.xyz) read_frame_names_of_output();
  }

  // A trajectory's frames go each to a file of its own where the name is numbered.
  void read_frame_names_of_output() {
    std::string fault;
    std::optional<FrameNames> names = read_frame_names(s_.output_name, fault);
    if (!names) {
      report_.console->write("ZERB ERR: unable to open output file\n");
      diagnose(report_, fault);
      throw RunExit{1};
    }
    frame_names_ = *names;
    if (!frame_names_.numbered) s_.output_name = frame_names_.before;
  }

  // The dot file, then the scene file: each fault is reported before the run ends.
  void open_files() {
    OutStream& console = *report_.console;
    dot_file_.fd = open_dot_file(s_.input_name);
    dot_file_.owned = s_.input_name != "-";
    if (dot_file_.fd < 0) {
      const int error = errno;
      print_usage(console);
      console.write("ZERB ERR: unable to open input file\n");
      diagnose_dot_file("cannot open ", error);
      hint_joined_file(report_, joined_, s_.input_name == RunSettings().input_name);
    }
    // The file as the checks will see it, taken before anything can keep the run waiting.
    if (dot_file_.fd >= 0) checked_state_ = state_of(dot_file_.fd);
    bool scene_open = false;
    const bool on_stdout = s_.scene_on_standard_output;
    const bool scene_is_dots =
        dot_file_.fd >= 0 && !frame_names_.numbered && (on_stdout ? same_open_file(STDOUT_FILENO, dot_file_.fd)
                                        : names_open_file(s_.output_name, dot_file_.fd));
    if (scene_is_dots) {
      console.write("ZERB ERR: output file is the input file\n");
    } else if (frame_names_.numbered) {
      scene_open = true;  // each frame opens its own
    } else if (on_stdout) {
      scene_.open_standard_output();
      scene_open = true;
      if (same_open_file(STDOUT_FILENO, STDERR_FILENO)) {
        // One file takes the scene and the console text: in the order they are made.
        scene_.stream().write_in_turn();
        console.write_in_turn();
      }
    } else if (scene_.open(s_.output_name)) {
      scene_open = true;
    } else {
      console.write("ZERB ERR: unable to open output file\n");
      print_usage(console);
      diagnose(report_, scene_.why());
    }
    // A mesh's header counts what follows it: its text must be gone back over.
    if (scene_open && !frame_names_.numbered &&
        format_row(s_.format).family == FormatFamily::kMesh &&
        !scene_.go_back_over()) {
      console.write("ZERB ERR: unable to open output file\n");
      print_usage(console);
      diagnose(report_, scene_.why());
      scene_open = false;
    }
    if (dot_file_.fd < 0 || !scene_open) throw RunExit{1};
  }

  // The passes read the file again and again: a pipe or a terminal is read once,
  // into a copy.
  void make_readable_twice() {
    CopyFault fault = CopyFault::kNone;
    int error = 0;
    std::string folder;
    copy_.fd = readable_twice(dot_file_.fd, fault, error, folder);
    if (copy_.fd < 0) {
      report_.console->write("\nError reading input file\nProgram aborting\n");
      if (fault == CopyFault::kRead) {
        diagnose_dot_file("cannot read ", error);
      } else {
        diagnose_dot_file("cannot copy ", error, " into a temporary file in '" + folder + "'");
      }
      throw RunExit{1};
    }
    copy_.owned = copy_.fd != dot_file_.fd;
  }

  void check_and_generate() {
    // Blocks small enough to stay in the core's cache while their lines are read.
    LineReader reader(copy_.fd, size_t{1} << 17);
    apply_line_rules(reader, s_);
    try {
      if (s_.swc) {
        read_and_draw_trees(reader);
      } else if (s_.pdb) {
        result_ = run_pdb_trace(s_, report_, copy_.fd, scene_, [this] { checks_passed(); });
      } else if (s_.xyz) {
        const TrajectoryResult r = run_trajectory(s_, report_, copy_.fd, frame_names_, scene_,
                                                  [this] { checks_passed(); });
        result_ = r.result;
        frames_written_ = r.frames_written;
      } else if (s_.table) {
        read_and_draw_table(reader);
      } else {
        check_and_draw_dots(reader);
      }
    } catch (const InputChanged& changed) {
      // Part way through a pass's text, so on a line of its own.
      report_changed(report_, s_.input_name, dot_file_.fd, changed.offset, "\n");
    }
    // The passes' text is complete: the message takes the place of the thanks.
    if (changed_since(dot_file_.fd, checked_state_)) {
      report_changed(report_, s_.input_name, dot_file_.fd, InputChanged::kNoLine, "");
    }
  }

  // The file is still the one the checks read: the pass begins.
  void checks_passed() {
    if (changed_since(dot_file_.fd, checked_state_)) throw InputChanged{InputChanged::kNoLine};
    if (!s_.quiet) {
      report_.console->write("\n     Generating output file: ");
      write_shown(*report_.console, s_.output_name, report_.console_on_terminal);
    }
  }

  void check_and_draw_dots(LineReader& reader) {
    const int64_t line_size = reader.measure_longest_line();
    reader.reserve(line_size);  // the line buffer, before any pass reads
    // A scene that is read as it is written (a device, a pipe, standard output)
    // waits for the checks; on one core the pass beside them would only take
    // turns with them.
    Generation generation(s_, report_, copy_.fd, reader, line_size, scene_.stream(),
                          scene_.unseen_until_commit() && cores_allowed() >= 2);
    const CheckedFile checked = check_input_file(s_, report_, reader, line_size);
    checks_passed();
    result_ = generation.finish(checked);
  }

  // The trees are read whole before the pass: it needs nothing more of the file.
  void read_and_draw_trees(LineReader& reader) {
    // The pass needs no id, and a type only to colour by.
    const SwcTree tree = read_swc_file(s_, report_, reader,
                                       {.ids = false, .types = s_.color == ColorMode::kType});
    checks_passed();
    result_ = pass_with_fallback(s_, report_, scene_.stream(), [&](const RunSettings& s) {
      return generate_tree_scene(s, report_, PassSetup{}, tree, scene_.stream());
    });
  }

  // The table's checks write its rows as dot lines into a file of the run's own,
  // which the dot file's pass then draws.
  void read_and_draw_table(LineReader& reader) {
    const std::string folder = temporary_folder();
    FileDescriptor dots{unnamed_file(folder)};
    TableDots table;
    int error = dots.fd < 0 ? errno : 0;
    if (dots.fd >= 0) {
      OutStream out(fd_target(dots.fd), size_t{1} << 16);
      table = check_table(s_, report_, reader, out);
      out.flush();
      error = out.error();
    }
    if (error != 0) {
      report_.console->write("\nError reading input file\nProgram aborting\n");
      diagnose_dot_file("cannot write the dots of ", error,
                        " into a temporary file in '" + folder + "'");
      throw RunExit{1};
    }
    checks_passed();
    // The dot lines hold the shortest form of each number, exponents and all.
    dot_settings_ = s_;
    dot_settings_.exponents = true;
    LineReader dot_reader(dots.fd, size_t{1} << 17);
    apply_line_rules(dot_reader, dot_settings_);
    dot_reader.reserve(table.line_size);
    Generation generation(dot_settings_, report_, dots.fd, dot_reader, table.line_size,
                          scene_.stream(), false);
    result_ = generation.finish(table.checked);
  }

  void commit() {
    // A signal once the scene is in place writes its note after what came before.
    report_.errors->flush();
    if (!frames_written_ && !scene_.commit(diagnostic_line(
            report_,
            "scene file '" + s_.output_name + "' was written; a signal then ended the run"))) {
      report_.console->write("ZERB ERR: error writing output file\n");
      diagnose(report_, scene_.why());
      throw RunExit{1};
    }
    if (!s_.quiet) report_.console->write("\nThank you for using ZERB!\n");
    warn_collapse(report_, s_.precision, result_.collapse);
    if (result_.simplified_from > 0) {
      diagnose(report_, "simplified " + std::to_string(result_.simplified_from) + " dots to " +
                            std::to_string(result_.simplified_to) + " (TOL " + s_.simplify_text +
                            ")");
    }
    if (result_.zero_length_links > 0) {
      const uint64_t n = result_.zero_length_links;
      diagnose(report_, "note: " + std::to_string(n) +
                            (n == 1 ? " link of zero length was skipped"
                                    : " links of zero length were skipped"));
    }
  }

  RunReport& report_;
  SceneFile& scene_;
  RunSettings s_;
  RunSettings dot_settings_;  // a table's pass: its dot lines as the dot file's
  std::vector<JoinedValue> joined_;
  FileDescriptor dot_file_;
  FileDescriptor copy_;
  FileState checked_state_{};
  PassResult result_;
  FrameNames frame_names_;       // under --xyz, the output name read for a frame number
  bool frames_written_ = false;  // each frame is in a file of its own, already in place
};

// The run into `scene`, which the caller keeps until the run's last byte is out.
int run_into(SceneFile& scene, const std::vector<std::string_view>& args, OutStream& console,
             OutStream& errors, bool console_on_terminal, bool errors_on_terminal,
             bool errors_beside_console = true) {
  FaultLines fault_lines;
  RunReport report;
  report.fault_lines = &fault_lines;
  report.console = &console;
  report.errors = &errors;
  report.console_on_terminal = console_on_terminal;
  report.errors_on_terminal = errors_on_terminal;
  report.errors_beside_console = errors_beside_console;
  Run run(report, scene);
  int code = 1;
  try {
    run.go(args);
    code = 0;
  } catch (const RunExit& e) {
    code = e.code;
  } catch (const InputReadError& e) {
    report.console->write("\nError reading input file\nProgram aborting\n");
    if (e.error != 0) run.diagnose_dot_file("cannot read ", e.error);
  } catch (const std::bad_alloc&) {
    report.console->write("Memory allocation error\nProgram aborted\n");
  } catch (const std::system_error& e) {
    // A file of the scene's own (a mesh's spool) could not be made or written.
    report.console->write("ZERB ERR: error writing output file\n");
    diagnose(report, e.what());
  } catch (const MeshTooLarge& e) {
    // Its message says what to do; once where the console is standard error.
    report.console->write("ZERB ERR: ");
    report.console->write(e.what());
    report.console->put('\n');
    if (report.console != report.errors) diagnose(report, e.what());
  } catch (const std::length_error& e) {
    // More than the format can hold.
    report.console->write("ZERB ERR: error writing output file\n");
    diagnose(report, e.what());
  }
  // A failed run's temporary file goes now, so that one the folder keeps is named.
  scene.discard();
  if (!scene.left_behind().empty()) diagnose(report, scene.left_behind());
  return code;
}

}  // namespace

int run_zerb(const std::vector<std::string_view>& args, OutStream& console, OutStream& errors,
             bool console_on_terminal, bool errors_on_terminal) {
  SceneFile scene;
  return run_into(scene, args, console, errors, console_on_terminal, errors_on_terminal);
}

int run_zerb(int argc, char** argv) {
  // A descriptor left closed by the caller would be the next file opened, and the
  // console would write into it: each of the three is made sure open first.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) close(null);  // some other one was free first
    }
  }
  // A file size limit is a failed write, reported as such, not the end of the process.
  signal(SIGXFSZ, SIG_IGN);
  share_one_arena_under_a_limit();
  // One file (or terminal, or pipe) for both: each diagnostic is written under the
  // console text before it, both in turn. Else, into a regular file, the console's
  // blocks are written by a thread of their own, and diagnostics wait in their
  // buffer, unless the console is a pipe, whose reader may end the run by going
  // away: they are written as they come there, as into a terminal or a pipe.
  const bool one_file = same_open_file(STDOUT_FILENO, STDERR_FILENO);
  struct stat out_st;
  const bool console_may_close = fstat(STDOUT_FILENO, &out_st) == 0 &&
                                 (S_ISFIFO(out_st.st_mode) || S_ISSOCK(out_st.st_mode));
  OutStream console(one_file ? fd_target(STDOUT_FILENO) : file_target(STDOUT_FILENO), 1 << 16);
  OutStream errors(message_target(STDERR_FILENO, !one_file && !console_may_close), 1 << 16);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Outlives the last write: a signal after the scene is in place says so.
  SceneFile scene;
  int code = run_into(scene, args, console, errors, isatty(STDOUT_FILENO) == 1,
                      isatty(STDERR_FILENO) == 1, one_file);
  console.flush();
  errors.flush();
  hold_signals_to_the_end();
  return code;
}

}  // namespace zerb
