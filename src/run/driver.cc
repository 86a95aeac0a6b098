// The run, step by step, from the command line to the exit code.
#include "run/driver.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "input/check_input.h"
#include "input/line_reader.h"
#include "run/argument_hints.h"
#include "run/diagnostics.h"
#include "run/early_generation.h"
#include "run/input_watch.h"
#include "run/dot_input.h"
#include "run/options.h"
#include "run/run_context.h"
#include "run/scene_file.h"
#include "run/shown_name.h"
#include "run/usage.h"
#include "scene/generate.h"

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
std::string dot_file_words(const std::string& name) {
  return name == "-" ? "standard input" : "dot file '" + name + "'";
}

void diagnose_dot_file(const RunContext& ctx, const char* what, int error,
                       const std::string& more = "") {
  diagnose(ctx, std::string(what) + dot_file_words(ctx.settings.input_name) + more + ": " +
                    std::strerror(error));
}

void run(RunContext& ctx, const std::vector<std::string_view>& args, SceneFile& scene) {
  std::vector<JoinedValue> joined;
  try {
    ctx.settings = parse_options(args, *ctx.console, &joined);
  } catch (const InvalidOption& e) {
    hint_invalid_option(ctx, e.arg);
    throw;
  }
  const bool scene_on_stdout = names_standard_output(ctx.settings.output_name);
  ctx.settings.scene_on_standard_output = scene_on_stdout;
  const RunSettings& s = ctx.settings;
  if (scene_on_stdout) {
    // The stream holds the scene alone; the console text goes beside it.
    ctx.console = ctx.errors;
    ctx.console_on_terminal = ctx.errors_on_terminal;
  }
  OutStream& console = *ctx.console;
  if (!s.quiet) print_banner(console);

  FileDescriptor dot_file;
  dot_file.fd = open_dot_file(s.input_name);
  dot_file.owned = s.input_name != "-";
  if (dot_file.fd < 0) {
    const int error = errno;
    print_usage(console);
    console.write("ZERB ERR: unable to open input file\n");
    diagnose_dot_file(ctx, "cannot open ", error);
    hint_joined_file(ctx, joined, s.input_name == RunSettings().input_name);
  }
  // The file as the checks will see it, taken before anything can keep the run waiting.
  FileState checked{};
  if (dot_file.fd >= 0) checked = state_of(dot_file.fd);
  bool scene_open = false;
  const bool scene_is_dots =
      dot_file.fd >= 0 && (scene_on_stdout ? same_open_file(STDOUT_FILENO, dot_file.fd)
                                           : names_open_file(s.output_name, dot_file.fd));
  if (scene_is_dots) {
    console.write("ZERB ERR: output file is the input file\n");
  } else if (scene_on_stdout) {
    scene.open_standard_output();
    scene_open = true;
    if (same_open_file(STDOUT_FILENO, STDERR_FILENO)) {
      // One file takes the scene and the console text: in the order they are made.
      scene.stream().write_in_turn();
      console.write_in_turn();
    }
  } else if (scene.open(s.output_name)) {
    scene_open = true;
  } else {
    console.write("ZERB ERR: unable to open output file\n");
    print_usage(console);
    diagnose(ctx, scene.why());
  }
  if (dot_file.fd < 0 || !scene_open) throw RunExit{1};

  // The passes read the file again and again: a pipe or a terminal is read once,
  // into a copy.
  FileDescriptor copy;
  CopyFault fault = CopyFault::kNone;
  int error = 0;
  std::string folder;
  copy.fd = readable_twice(dot_file.fd, fault, error, folder);
  if (copy.fd < 0) {
    console.write("\nError reading input file\nProgram aborting\n");
    if (fault == CopyFault::kRead) {
      diagnose_dot_file(ctx, "cannot read ", error);
    } else {
      diagnose_dot_file(ctx, "cannot copy ", error, " into a temporary file in '" + folder + "'");
    }
    throw RunExit{1};
  }
  copy.owned = copy.fd != dot_file.fd;

  // Blocks small enough to stay in the core's cache while their lines are read.
  LineReader reader(copy.fd, size_t{1} << 17);
  apply_line_rules(reader, s);
  try {
    int64_t line_size = reader.measure_longest_line();
    reader.reserve(line_size);  // the line buffer, before any pass reads
    // A scene that is read as it is written (a device, a pipe, standard output)
    // waits for the checks.
    std::unique_ptr<EarlyGeneration> early;
    // Colours from values need the values' range, which the checks measure.
    const bool range_from_file = s.color == ColorMode::kValue && !s.range_given;
    if (s.range_given) {
      ctx.value_low = s.range_low;
      ctx.value_high = s.range_high;
    }
    if (scene.unseen_until_commit() && !range_from_file) {
      early = std::make_unique<EarlyGeneration>(ctx, copy.fd, line_size, scene.stream());
    }
    const CheckedFile checked_file = check_input_file(ctx, reader, line_size);
    if (range_from_file && checked_file.has_values) {
      ctx.value_low = checked_file.low;
      ctx.value_high = checked_file.high;
    }
    if (changed_since(dot_file.fd, checked)) throw InputChanged{InputChanged::kNoLine};
    if (!s.quiet) {
      console.write("\n     Generating output file: ");
      write_shown(console, s.output_name, ctx.console_on_terminal);
    }
    if (early != nullptr && early->started()) {
      early->finish(ctx);
    } else {
      line_size = reader.measure_longest_line();
      generate_scene(ctx, reader, line_size, scene.stream());
    }
  } catch (const InputChanged& changed) {
    // Part way through a pass's text, so on a line of its own.
    report_changed(ctx, dot_file.fd, changed.offset, "\n");
  }
  // The passes' text is complete: the message takes the place of the thanks.
  if (changed_since(dot_file.fd, checked)) {
    report_changed(ctx, dot_file.fd, InputChanged::kNoLine, "");
  }

  if (!scene.commit(diagnostic_line(
          ctx, "scene file '" + s.output_name + "' was written; a signal then ended the run"))) {
    console.write("ZERB ERR: error writing output file\n");
    diagnose(ctx, scene.why());
    throw RunExit{1};
  }
  if (!s.quiet) console.write("\nThank you for using ZERB!\n");
  warn_collapse(ctx);
}

// The run into `scene`, which the caller keeps until the run's last byte is out.
int run_into(SceneFile& scene, const std::vector<std::string_view>& args, OutStream& console,
             OutStream& errors, bool console_on_terminal, bool errors_on_terminal) {
  RunContext ctx;
  ctx.console = &console;
  ctx.errors = &errors;
  ctx.console_on_terminal = console_on_terminal;
  ctx.errors_on_terminal = errors_on_terminal;
  int code = 1;
  try {
    run(ctx, args, scene);
    code = 0;
  } catch (const RunExit& e) {
    code = e.code;
  } catch (const InputReadError& e) {
    ctx.console->write("\nError reading input file\nProgram aborting\n");
    if (e.error != 0) diagnose_dot_file(ctx, "cannot read ", e.error);
  } catch (const std::bad_alloc&) {
    ctx.console->write("Memory allocation error\nProgram aborted\n");
  }
  // A failed run's temporary file goes now, so that one the folder keeps is named.
  scene.discard();
  if (!scene.left_behind().empty()) diagnose(ctx, scene.left_behind());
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
  OutStream console(STDOUT_FILENO, 1 << 16);
  OutStream errors(STDERR_FILENO, 1 << 12);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Outlives the last write: a signal after the scene is in place says so.
  SceneFile scene;
  int code = run_into(scene, args, console, errors, isatty(STDOUT_FILENO) == 1,
                      isatty(STDERR_FILENO) == 1);
  console.flush();
  errors.flush();
  hold_signals_to_the_end();
  return code;
}

}  // namespace zerb
