// Command-line options.
#include "run/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "color/color.h"
#include "common/char_class.h"
#include "input/scanner.h"
#include "common/report.h"
#include "run/usage.h"
#include "formats/format_table.h"
#include "text/view_framing.h"

namespace zerb {

namespace {

// One row of the option table; each has its own given flag.
enum OptionRow {
  ROW_DIGIT, ROW_B, ROW_BO, ROW_BS, ROW_C, ROW_C1, ROW_CO, ROW_D, ROW_F, ROW_I,
  ROW_M, ROW_N, ROW_O, ROW_PR, ROW_QT, ROW_S, ROW_SC, ROW_SO, ROW_T, ROW_V,
  ROW_COUNT, ROW_NONE = ROW_COUNT
};

constexpr std::string_view kRepeatMessage[ROW_COUNT] = {
    "ZERB ERR: Precision value specified more than once\n",
    "ZERB ERR: /B parameter specified more than once\n",
    "ZERB ERR: /BO parameter specified more than once\n",
    "ZERB ERR: /BS parameter specified more than once\n",
    "ZERB ERR: /C parameter specified more than once\n",
    "ZERB ERR: /C1 parameter specified more than once\n",
    "ZERB ERR: /CO parameter specified more than once\n",
    "ZERB ERR: /D parameter specified more than once\n",
    "ZERB ERR: /F parameter specified more than once\n",
    "ZERB ERR: /I parameter specified more than once\n",
    "ZERB ERR: /M parameter specified more than once\n",
    "ZERB ERR: /N parameter specified more than once\n",
    "ZERB ERR: /O parameter specified more than once\n",
    "ZERB ERR: PolyRay parameter specified more than once\n",
    "ZERB ERR: /QT parameter specified more than once\n",
    "ZERB ERR: /S parameter specified more than once\n",
    "ZERB ERR: /SC parameter specified more than once\n",
    "ZERB ERR: /SO parameter specified more than once\n",
    "ZERB ERR: /T parameter specified more than once\n",
    "ZERB ERR: Vivid parameter specified more than once\n",
};

// Names longer than this do not fit the scene's name fields.
constexpr size_t kMaxNameLength = 80;

// 7-bit classes: a byte of 128 or more is neither letter, digit nor blank.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The character at `i`, upper-cased; '\0' stands for the end of the argument.
char option_char(std::string_view arg, size_t i) {
  return i < arg.size() ? upper(arg[i]) : '\0';
}

OptionRow find_row(char letter, char second) {
  if (is_digit(letter)) return second == '\0' ? ROW_DIGIT : ROW_NONE;
  switch (letter) {
    case 'B':
      return second == '\0' ? ROW_B : second == 'O' ? ROW_BO : second == 'S' ? ROW_BS : ROW_NONE;
    case 'C':
      return second == '\0' ? ROW_C : second == '1' ? ROW_C1 : second == 'O' ? ROW_CO : ROW_NONE;
    case 'D': return second == '\0' ? ROW_D : ROW_NONE;
    case 'F': return ROW_F;
    case 'I': return ROW_I;
    case 'M': return second == '\0' ? ROW_M : ROW_NONE;
    case 'N': return ROW_N;
    case 'O': return ROW_O;
    case 'P': return second == 'R' ? ROW_PR : ROW_NONE;
    case 'Q': return second == 'T' ? ROW_QT : ROW_NONE;
    case 'S':
      return second == '\0' ? ROW_S : second == 'C' ? ROW_SC : second == 'O' ? ROW_SO : ROW_NONE;
    case 'T': return ROW_T;
    case 'V': return second == '\0' ? ROW_V : ROW_NONE;
    default: return ROW_NONE;
  }
}

// Reads a decimal integer as atol does, kept to 16 bits as it goes so that no
// digit string can overflow; the result is its magnitude.
double fudge_from(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_white(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t v = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) v = (v * 10 + uint32_t(text[i] - '0')) & 0xFFFF;
  if (negative) v = (0x10000 - v) & 0xFFFF;
  int32_t wrapped = v >= 0x8000 ? int32_t(v) - 0x10000 : int32_t(v);
  return wrapped < 0 ? -double(wrapped) : double(wrapped);
}

// The long options that choose no scene language (those are in the table of
// languages), each given at most once.
enum LongOption {
  LONG_COLOR, LONG_COLORMAP, LONG_EXPONENTS, LONG_HELP, LONG_MIN_RADIUS, LONG_RADIUS_SCALE,
  LONG_RANGE, LONG_SIDES, LONG_SIMPLIFY, LONG_STANDALONE, LONG_SWC, LONG_VERSION, LONG_VIEW,
  LONG_COUNT, LONG_NONE = LONG_COUNT
};

struct LongOptionRow {
  std::string_view name;
  bool takes_value;  // "--name VALUE" or "--name=VALUE"
};

constexpr LongOptionRow kLongOptions[LONG_COUNT] = {
    {"color", true},      {"colormap", true},   {"exponents", false}, {"help", false},
    {"min-radius", true}, {"radius-scale", true}, {"range", true},   {"sides", true},
    {"simplify", true},   {"standalone", false}, {"swc", false},     {"version", false},
    {"view", true}};

LongOption find_long(std::string_view name) {
  for (int i = 0; i < LONG_COUNT; ++i) {
    if (kLongOptions[i].name == name) return LongOption(i);
  }
  return LONG_NONE;
}

// `a` and `b` are the same text in any case.
bool same_in_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// `name` ends in `ending`, in any case.
bool ends_in(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() &&
         same_in_any_case(name.substr(name.size() - ending.size()), ending);
}

// The mesh format whose option, as an ending (".glb" for --glb), ends `name`, or
// nullptr. The scene languages keep their old rule: any name holds them.
const FormatRow* format_of_name(std::string_view name) {
  for (const FormatRow& row : format_rows()) {
    const size_t n = row.long_option.size();
    if (row.family == FormatFamily::kMesh && n > 0 && name.size() > n &&
        name[name.size() - n - 1] == '.' && ends_in(name, row.long_option)) {
      return &row;
    }
  }
  return nullptr;
}

// The edit distance of `a` and `b` in any case, a swap of two neighbours counting
// as one edit.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = upper(a[i - 1]) == upper(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && upper(a[i - 1]) == upper(b[j - 2]) &&
          upper(a[i - 2]) == upper(b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    before.swap(last);
    last.swap(row);
  }
  return last[b.size()];
}

[[noreturn]] void report_repeated_long(OutStream& console, std::string_view name) {
  console.write("ZERB ERR: --");
  console.write(name);
  fail(console, " parameter specified more than once\n");
}

// "LO:HI", two numbers with LO below HI.
bool read_range(std::string_view text, double& low, double& high) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view a = text.substr(0, colon), b = text.substr(colon + 1);
  if (!is_decimal_number(a) || !is_decimal_number(b)) return false;
  low = value_of(a);
  high = value_of(b);
  return std::isfinite(low) && std::isfinite(high) && low < high;
}

// A finite number, in decimal or exponent form.
bool read_length(std::string_view text, double& v) {
  if (!is_decimal_number(text)) return false;
  v = value_of(text);
  return within_value_range(v);  // as large as a dot's values may be, no larger
}

// "ZERB ERR: Invalid WHAT: 'VALUE'; use CHOICES"; the value is shown as typed.
[[noreturn]] void report_bad_value(OutStream& console, std::string_view what,
                                   std::string_view value, std::string_view choices) {
  console.write("ZERB ERR: Invalid ");
  console.write(what);
  console.write(": '");
  console.write(value);
  console.write("'; use ");
  console.write(choices);
  fail(console, "\n");
}

[[noreturn]] void report_conflict(OutStream& console, std::string_view option,
                                  std::string_view other) {
  console.write("\nZERB ERR: ");
  console.write(option);
  console.write(" cannot be combined with ");
  console.write(other);
  fail(console, "\n");
}

// Adds `text` to the notes, when they are kept.
void add_note(std::vector<std::string>* notes, std::string text) {
  if (notes != nullptr) notes->push_back(std::move(text));
}

}  // namespace

bool names_swc_file(std::string_view name) { return ends_in(name, ".swc"); }

std::string_view nearest_long_option(std::string_view arg) {
  if (!arg.starts_with("--")) return {};
  std::string_view name = arg.substr(2);
  name = name.substr(0, name.find('='));
  // A known name was refused for its value; one too long was meant as no option.
  if (find_long(name) != LONG_NONE || format_of_long_option(name) != nullptr ||
      name.size() > 40) {
    return {};
  }
  std::string_view nearest;
  size_t nearest_distance = 3;  // two edits at most, and fewer than the name's letters
  const auto consider = [&](std::string_view option) {
    if (option.empty()) return;
    // The start of an option is as near as one edit.
    const bool start = option.size() > name.size() &&
                       same_in_any_case(option.substr(0, name.size()), name);
    const size_t d = start ? 1 : edit_distance(name, option);
    if (d < nearest_distance && d < name.size()) {
      nearest = option;
      nearest_distance = d;
    }
  };
  for (const LongOptionRow& row : kLongOptions) consider(row.name);
  for (const FormatRow& row : format_rows()) consider(row.long_option);
  return nearest;
}

RunSettings parse_options(const std::vector<std::string_view>& args, OutStream& console,
                          std::vector<JoinedValue>* joined, std::vector<std::string>* notes) {
  if (args.empty()) {
    print_usage(console);
    throw RunExit{0};
  }

  RunSettings s;
  bool given[ROW_COUNT] = {};
  bool vivid_given = false;
  bool polyray_given = false;
  bool long_given[LONG_COUNT] = {};
  // The languages chosen by long options, in the order given.
  const FormatRow* long_language = nullptr;
  const FormatRow* second_long_language = nullptr;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.starts_with("--")) {
      std::string_view name = arg.substr(2);
      std::string_view joined_value;
      const size_t equals = name.find('=');
      const bool has_joined_value = equals != std::string_view::npos;
      if (has_joined_value) {
        joined_value = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      const FormatRow* row = format_of_long_option(name);
      LongOption opt = row != nullptr ? LONG_NONE : find_long(name);
      // A value joined to an option that takes none names no option.
      const bool known = row != nullptr || opt != LONG_NONE;
      if (!known || (has_joined_value && (row != nullptr || !kLongOptions[opt].takes_value))) {
        report_invalid_option(console, arg);
      }
      if (row != nullptr) {
        if (row == long_language || row == second_long_language) {
          report_repeated_long(console, name);
        }
        // Set once the conflicts are tested.
        (long_language == nullptr ? long_language : second_long_language) = row;
        continue;
      }
      if (long_given[opt]) report_repeated_long(console, name);
      long_given[opt] = true;
      std::string_view value = joined_value;
      if (kLongOptions[opt].takes_value && !has_joined_value) {
        if (i + 1 == args.size()) {
          print_usage(console);
          console.write("ZERB ERR: Missing value for --");
          console.write(name);
          console.write("\n");
          throw UsageFault{{1}, false};
        }
        value = args[++i];
      }
      switch (opt) {
        case LONG_HELP: print_help(console); throw RunExit{0};
        case LONG_VERSION: print_version(console); throw RunExit{0};
        case LONG_STANDALONE: s.standalone = true; break;
        case LONG_EXPONENTS: s.exponents = true; break;
        case LONG_COLOR:
          if (value == "rgb") {
            s.color = ColorMode::kRgb;
          } else if (value == "value") {
            s.color = ColorMode::kValue;
          } else if (value == "chain") {
            s.color = ColorMode::kChain;
          } else if (value == "type") {
            s.color = ColorMode::kType;
          } else {
            report_bad_value(console, "--color mode", value, "rgb, value, chain or type");
          }
          break;
        case LONG_COLORMAP:
          if (!colormap_named(value)) {
            report_bad_value(console, "colour map", value,
                             "viridis, magma, plasma, cividis, turbo or gray");
          }
          s.colormap = std::string(value);
          break;
        case LONG_RANGE:
          if (!read_range(value, s.range_low, s.range_high)) {
            report_bad_value(console, "--range", value, "LO:HI with LO below HI, as in 0:1");
          }
          s.range_given = true;
          break;
        case LONG_SIDES: {
          int sides = 0;
          const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), sides);
          if (ec != std::errc() || end != value.data() + value.size() || sides < 3 || sides > 256) {
            report_bad_value(console, "--sides", value, "a whole number from 3 to 256");
          }
          s.sides = sides;
          break;
        }
        case LONG_SWC: s.swc = true; break;
        case LONG_SIMPLIFY: {
          // "N%": N percent of each dot's radius.
          const bool percent = value.ends_with('%');
          if (!read_length(percent ? value.substr(0, value.size() - 1) : value, s.simplify) ||
              !(s.simplify > 0.0)) {
            report_bad_value(console, "--simplify", value,
                             "a length above 0, as in 0.002, or a part of each radius, as in 1%");
          }
          if (percent) s.simplify /= 100.0;
          s.simplify_per_radius = percent;
          s.simplify_text = std::string(value);
          break;
        }
        case LONG_MIN_RADIUS:
          if (!read_length(value, s.min_radius) || s.min_radius < 0.0) {
            report_bad_value(console, "--min-radius", value, "a number of at least 0, as in 0.5");
          }
          break;
        case LONG_RADIUS_SCALE:
          if (!read_length(value, s.radius_scale) || !(s.radius_scale > 0.0)) {
            report_bad_value(console, "--radius-scale", value, "a number above 0, as in 0.5");
          }
          break;
        case LONG_VIEW:
          if (const std::optional<View> view = view_named(value)) {
            s.view = *view;
          } else {
            report_bad_value(console, "--view", value,
                             "front, back, left, right, top, bottom or iso");
          }
          break;
        case LONG_COUNT: break;
      }
      continue;
    }
    size_t start = !arg.empty() && (arg[0] == '-' || arg[0] == '/') ? 1 : 0;
    char letter = option_char(arg, start);
    char second = option_char(arg, start + 1);
    char third = option_char(arg, start + 2);

    if ((letter == 'H' || letter == '?') && second == '\0') {
      print_help(console);
      throw RunExit{0};
    }
    OptionRow row = find_row(letter, second);
    if (row == ROW_NONE) report_invalid_option(console, arg);

    // The two formats repeat by the format they set, so that /v /pr /v reaches
    // the conflict test rather than a repeat.
    if (row == ROW_PR) s.polyray_type = third == '2' ? 2 : 1;
    bool repeated = row == ROW_V    ? s.format == FORMAT_VIVID
                    : row == ROW_PR ? s.format == FORMAT_POLYRAY
                                    : given[row];
    if (repeated) fail(console, kRepeatMessage[row]);
    given[row] = true;

    // A value option takes the rest of its argument, or else the whole next one.
    auto value = [&](std::string_view missing) -> std::string_view {
      if (second != '\0') {
        if (joined != nullptr) joined->push_back({arg, arg[start], arg.substr(start + 1)});
        return arg.substr(start + 1);
      }
      if (i + 1 == args.size()) {
        print_usage(console);
        console.write(missing);  // with no line end, as it always was
        throw UsageFault{{1}, true};
      }
      return args[++i];
    };
    auto name = [&](std::string_view missing, std::string_view too_long) -> std::string {
      std::string_view v = value(missing);
      if (v.size() > kMaxNameLength) fail(console, too_long);
      return std::string(v);
    };

    switch (row) {
      case ROW_DIGIT: s.precision = letter - '0'; break;
      case ROW_B: s.bounds = true; break;
      case ROW_BO: s.bounds_only = true; break;
      case ROW_BS: s.sphere_bounds = true; break;
      case ROW_C: s.close_chain = true; break;
      case ROW_C1: s.cylinders_only = true; break;
      case ROW_CO: s.connectors_only = true; break;
      case ROW_D: s.no_declarations = true; break;
      case ROW_F: s.fudge_percent = fudge_from(value("ZERB ERR: Missing fudge value")); break;
      case ROW_I: s.input_name = std::string(value("ZERB ERR: Missing input filename")); break;
      case ROW_M: s.multiple_composites = true; break;
      case ROW_N:
        s.object_name = name("ZERB ERR: Missing object name",
                             "ZERB ERR: Object name longer than 80 characters\n");
        break;
      case ROW_O: s.output_name = std::string(value("ZERB ERR: Missing output filename")); break;
      case ROW_PR:
        s.format = FORMAT_POLYRAY;
        polyray_given = true;
        break;
      case ROW_QT: s.quiet = true; break;
      case ROW_S: s.sphere_primitives = true; break;
      case ROW_SC: s.pre_texture_transforms = true; break;
      case ROW_SO: s.spheres_only = true; break;
      case ROW_T:
        s.texture_name = name("ZERB ERR: Missing texture name",
                              "ZERB ERR: Texture name longer than 80 characters\n");
        break;
      case ROW_V:
        s.format = FORMAT_VIVID;
        vivid_given = true;
        break;
      case ROW_COUNT: break;
    }
  }

  // Where no option says what a file holds, the ending of its name does.
  if (!s.swc && names_swc_file(s.input_name)) {
    s.swc = true;
    add_note(notes, "note: the input name '" + s.input_name + "' ends in " +
                        s.input_name.substr(s.input_name.size() - 4) +
                        ": it is read as with --swc");
  }
  if (const FormatRow* named = format_of_name(s.output_name)) {
    const std::string ending =
        s.output_name.substr(s.output_name.size() - named->long_option.size() - 1);
    const std::string start = "the output name '" + s.output_name + "' ends in " + ending;
    if (long_language == nullptr && !vivid_given && !polyray_given) {
      long_language = named;
      add_note(notes, "note: " + start + ": it is written as with --" +
                          std::string(named->long_option));
    } else if (long_language != named) {
      const std::string given = long_language != nullptr
                                    ? "--" + std::string(long_language->long_option)
                                : vivid_given ? "/v"
                                              : "/pr";
      add_note(notes, "warning: " + start + ", but " + given + " is given: it is written as with " +
                          given);
    }
  }

  if (s.close_chain && s.multiple_composites)
    fail(console, "\nZERB ERR: /m and /c parameters cannot be combined\n");
  if (vivid_given && polyray_given)
    fail(console, "\nZERB ERR: Vivid and PolyRay parameters cannot be combined\n");
  if (s.connectors_only && s.spheres_only)
    fail(console, "\nZERB ERR: /s and /t parameters cannot be combined\n");
  // A language of a long option with one of the classic letters, or with another.
  if (long_language != nullptr) {
    const std::string option = "--" + std::string(long_language->long_option);
    if (s.format != FORMAT_POVRAY) {
      report_conflict(console, option, format_row(s.format).conflict_name);
    }
    if (second_long_language != nullptr) {
      report_conflict(console, option, second_long_language->conflict_name);
    }
    s.format = long_language->format;
  }
  if (s.standalone && !format_row(s.format).takes_standalone) {
    report_conflict(console, "--standalone", format_row(s.format).conflict_name);
  }
  if (s.standalone && s.bounds_only)
    fail(console, "\nZERB ERR: --standalone cannot be combined with /bo\n");
  // The view is the standalone camera's: without one it would do nothing.
  if (long_given[LONG_VIEW] && !s.standalone)
    fail(console, "\nZERB ERR: --view needs --standalone\n");
  if (s.color != ColorMode::kNone && !format_row(s.format).takes_color) {
    fail(console, format_row(s.format).color_refusal);
  }
  if (long_given[LONG_SIDES] && format_row(s.format).family != FormatFamily::kMesh) {
    fail(console,
         "\nZERB ERR: --sides works only with the mesh formats (--ply, --glb, --obj, --stl)\n");
  }
  if (s.color != ColorMode::kValue && (long_given[LONG_COLORMAP] || long_given[LONG_RANGE])) {
    fail(console, long_given[LONG_COLORMAP] ? "\nZERB ERR: --colormap needs --color value\n"
                                            : "\nZERB ERR: --range needs --color value\n");
  }
  if (s.simplify > 0.0 && s.spheres_only) {
    fail(console,
         "\nZERB ERR: --simplify cannot be combined with /so: spheres alone make no tube\n");
  }
  if (s.swc) {
    if (s.close_chain) fail(console, "\nZERB ERR: /c cannot be combined with --swc\n");
    if (s.color == ColorMode::kRgb || s.color == ColorMode::kValue) {
      fail(console, s.color == ColorMode::kRgb
                        ? "\nZERB ERR: --color rgb cannot be combined with --swc: SWC lines hold "
                          "no colour values\n"
                        : "\nZERB ERR: --color value cannot be combined with --swc: SWC lines hold "
                          "no colour values\n");
    }
  } else if (s.color == ColorMode::kType) {
    fail(console, "\nZERB ERR: --color type needs --swc\n");
  }
  // Names and precision not given keep the defaults RunSettings starts with.
  return s;
}

}  // namespace zerb
