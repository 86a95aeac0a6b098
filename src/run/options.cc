// Command-line options: a table of the classic letters and one of the long options,
// each row with its reader, then a table of the conflicts, tested in order.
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
#include "input/table_reader.h"
#include "common/report.h"
#include "input/pdb_trace.h"
#include "run/usage.h"
#include "formats/format_table.h"
#include "mesh_formats/glb_compressed_format.h"
#include "solid/solid_sink.h"
#include "text/view_framing.h"

namespace zerb {

namespace {

// Names longer than this do not fit the scene's name fields.
constexpr size_t kMaxNameLength = 80;

// 7-bit classes: a byte of 128 or more is neither letter, digit nor blank.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
// Works on ASCII letters alone and takes no notice of the locale, so other bytes come back
// unchanged.
char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The character at `i`, upper-cased; '\0' stands for the end of the argument.
char option_char(std::string_view arg, size_t i) {
  return i < arg.size() ? upper(arg[i]) : '\0';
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

// The long options that choose no format (those are in the table of formats), each
// given at most once; the conflicts look some of them up.
enum LongOption {
  LONG_ADAPTIVITY, LONG_BACKGROUND, LONG_BOND_CUTOFF, LONG_COLOR, LONG_COLORMAP,
  LONG_COLUMNS, LONG_COMPRESS, LONG_EXPONENTS, LONG_HELP, LONG_LEGEND, LONG_MIN_RADIUS,
  LONG_PDB, LONG_RADIUS, LONG_RADIUS_SCALE, LONG_RANGE, LONG_SCALE_BAR, LONG_SIDES,
  LONG_SIMPLIFY, LONG_SOLID, LONG_STANDALONE, LONG_SWC, LONG_TABLE, LONG_VDB,
  LONG_VERSION, LONG_VIEW, LONG_VOXEL, LONG_XYZ, LONG_COUNT
};

constexpr size_t kLetterRowCount = 20;

// What the arguments read so far have said.
struct Parse {
  OutStream& console;
  std::vector<JoinedValue>* joined;  // may be null
  RunSettings s = {};
  bool letter_given[kLetterRowCount] = {};  // by row of kLetterRows
  bool long_given[LONG_COUNT] = {};
  bool vivid_given = false;
  bool polyray_given = false;
  // The formats chosen by long options, in the order given; the last one given
  // after the first stands for them all but the first.
  const FormatRow* long_format = nullptr;
  const FormatRow* second_long_format = nullptr;
};

// The arguments, and the one being read.
struct ArgCursor {
  const std::vector<std::string_view>& args;
  size_t at = 0;

  std::string_view current() const { return args[at]; }
  bool at_last() const { return at + 1 == args.size(); }
  std::string_view take_next() { return args[++at]; }
};

// ---- The classic options: a letter or two after "/", "-" or nothing, in any case.

// A classic option as typed, upper-cased; '\0' past the argument's end.
struct Letters {
  char letter;
  char second;
  char third;  // after the two a row names
  std::string_view value = "";  // a value row's value
};

// Reads a decimal integer as atol does, kept to 16 bits as it goes so that no
// digit string can overflow; the result is its magnitude.
double fudge_from(std::string_view text) {
  // Blanks, one optional sign, then digits up to the first other character; text without digits
  // gives 0.
  size_t i = 0;
  while (i < text.size() && is_white(text[i])) ++i;
  bool negative = false;
  // The index moves past the sign only when there is one, because the increment sits inside the
  // guarded statement.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t v = 0;
  // Masking after each digit gives the same low 16 bits as masking once at the end, while v stays
  // at or below 65535 * 10 + 9, far within 32 bits.
  for (; i < text.size() && is_digit(text[i]); ++i) v = (v * 10 + uint32_t(text[i] - '0')) & 0xFFFF;
  // Negation modulo 65536: "-5" becomes 65531, which the next step reads as -5 and the return
  // turns into 5.
  if (negative) v = (0x10000 - v) & 0xFFFF;
  // Reads the 16 bits as a signed number. "40000" becomes 40000 - 65536 = -25536, so the result is
  // 25536; "70000" has already been cut to 4464 and stays so.
  int32_t wrapped = v >= 0x8000 ? int32_t(v) - 0x10000 : int32_t(v);
  return wrapped < 0 ? -double(wrapped) : double(wrapped);
}

struct LetterRow {
  // The letters, upper case; "#" is any digit. A row of one letter and no value
  // takes nothing after it; a row of two ignores what follows them.
  std::string_view letters;
  std::string_view repeat;  // the message of a second use
  // The message of a value missing: the row takes a value, the rest of its
  // argument or else the whole next one.
  std::string_view missing = "";
  // The message of a value longer than the scene's name fields hold.
  std::string_view too_long = "";
  bool RunSettings::*flag = nullptr;          // set
  std::string RunSettings::*text = nullptr;   // set to the value
  // The classic format it chooses; such a row repeats by the format in force, so
  // that /v /pr /v reaches the conflict test rather than a repeat.
  std::optional<OutputFormat> format = std::nullopt;
  void (*read)(Parse& p, const Letters& typed) = nullptr;
};

const LetterRow kLetterRows[] = {
    {.letters = "#",
     .repeat = "ZERB ERR: Precision value specified more than once\n",
     .read = [](Parse& p, const Letters& t) { p.s.precision = t.letter - '0'; }},
    {.letters = "B",
     .repeat = "ZERB ERR: /B parameter specified more than once\n",
     .flag = &RunSettings::bounds},
    {.letters = "BO",
     .repeat = "ZERB ERR: /BO parameter specified more than once\n",
     .flag = &RunSettings::bounds_only},
    {.letters = "BS",
     .repeat = "ZERB ERR: /BS parameter specified more than once\n",
     .flag = &RunSettings::sphere_bounds},
    {.letters = "C",
     .repeat = "ZERB ERR: /C parameter specified more than once\n",
     .flag = &RunSettings::close_chain},
    {.letters = "C1",
     .repeat = "ZERB ERR: /C1 parameter specified more than once\n",
     .flag = &RunSettings::cylinders_only},
    {.letters = "CO",
     .repeat = "ZERB ERR: /CO parameter specified more than once\n",
     .flag = &RunSettings::connectors_only},
    {.letters = "D",
     .repeat = "ZERB ERR: /D parameter specified more than once\n",
     .flag = &RunSettings::no_declarations},
    {.letters = "F",
     .repeat = "ZERB ERR: /F parameter specified more than once\n",
     .missing = "ZERB ERR: Missing fudge value",
     .read = [](Parse& p, const Letters& t) { p.s.fudge_percent = fudge_from(t.value); }},
    {.letters = "I",
     .repeat = "ZERB ERR: /I parameter specified more than once\n",
     .missing = "ZERB ERR: Missing input filename",
     .text = &RunSettings::input_name},
    {.letters = "M",
     .repeat = "ZERB ERR: /M parameter specified more than once\n",
     .flag = &RunSettings::multiple_composites},
    {.letters = "N",
     .repeat = "ZERB ERR: /N parameter specified more than once\n",
     .missing = "ZERB ERR: Missing object name",
     .too_long = "ZERB ERR: Object name longer than 80 characters\n",
     .text = &RunSettings::object_name},
    {.letters = "O",
     .repeat = "ZERB ERR: /O parameter specified more than once\n",
     .missing = "ZERB ERR: Missing output filename",
     .text = &RunSettings::output_name},
    {.letters = "PR",
     .repeat = "ZERB ERR: PolyRay parameter specified more than once\n",
     .format = FORMAT_POLYRAY,
     .read =
         [](Parse& p, const Letters& t) {
           p.s.polyray_type = t.third == '2' ? 2 : 1;
           p.polyray_given = true;
         }},
    {.letters = "QT",
     .repeat = "ZERB ERR: /QT parameter specified more than once\n",
     .flag = &RunSettings::quiet},
    {.letters = "S",
     .repeat = "ZERB ERR: /S parameter specified more than once\n",
     .flag = &RunSettings::sphere_primitives},
    {.letters = "SC",
     .repeat = "ZERB ERR: /SC parameter specified more than once\n",
     .flag = &RunSettings::pre_texture_transforms},
    {.letters = "SO",
     .repeat = "ZERB ERR: /SO parameter specified more than once\n",
     .flag = &RunSettings::spheres_only},
    {.letters = "T",
     .repeat = "ZERB ERR: /T parameter specified more than once\n",
     .missing = "ZERB ERR: Missing texture name",
     .too_long = "ZERB ERR: Texture name longer than 80 characters\n",
     .text = &RunSettings::texture_name},
    {.letters = "V",
     .repeat = "ZERB ERR: Vivid parameter specified more than once\n",
     .format = FORMAT_VIVID,
     .read = [](Parse& p, const Letters&) { p.vivid_given = true; }},
};
static_assert(std::size(kLetterRows) == kLetterRowCount);

// The row `typed` names, or null.
const LetterRow* find_letter_row(const Letters& typed) {
  for (const LetterRow& row : kLetterRows) {
    const char first_letter = row.letters[0];
    const bool first = first_letter == '#' ? is_digit(typed.letter) : first_letter == typed.letter;
    if (!first) continue;
    if (!row.missing.empty()) return &row;  // what follows is its value
    if (typed.second == (row.letters.size() > 1 ? row.letters[1] : '\0')) return &row;
  }
  return nullptr;
}

// A value row's value: the rest of its argument, or else the whole next one.
std::string_view letter_value(Parse& p, ArgCursor& args, size_t start, const Letters& typed,
                              std::string_view missing) {
  const std::string_view arg = args.current();
  if (typed.second != '\0') {
    if (p.joined != nullptr) p.joined->push_back({arg, arg[start], arg.substr(start + 1)});
    return arg.substr(start + 1);
  }
  if (args.at_last()) {
    print_usage(p.console);
    p.console.write(missing);  // with no line end, as it always was
    throw UsageFault{{1}, true};
  }
  return args.take_next();
}

void read_letters(Parse& p, ArgCursor& args) {
  const std::string_view arg = args.current();
  const size_t start = !arg.empty() && (arg[0] == '-' || arg[0] == '/') ? 1 : 0;
  Letters typed{.letter = option_char(arg, start),
                .second = option_char(arg, start + 1),
                .third = option_char(arg, start + 2)};
  if ((typed.letter == 'H' || typed.letter == '?') && typed.second == '\0') {
    print_help(p.console);
    throw RunExit{0};
  }
  const LetterRow* row = find_letter_row(typed);
  if (row == nullptr) report_invalid_option(p.console, arg);
  bool& given = p.letter_given[row - kLetterRows];
  if (row->format ? p.s.format == *row->format : given) fail(p.console, row->repeat);
  given = true;
  if (!row->missing.empty()) typed.value = letter_value(p, args, start, typed, row->missing);
  if (!row->too_long.empty() && typed.value.size() > kMaxNameLength) {
    fail(p.console, row->too_long);
  }
  if (row->flag != nullptr) p.s.*row->flag = true;
  if (row->text != nullptr) p.s.*row->text = std::string(typed.value);
  if (row->format) p.s.format = *row->format;
  if (row->read != nullptr) row->read(p, typed);
}

// ---- The long options: "--name", and "--name VALUE" or "--name=VALUE".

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
  // Both ends are stored before the last test, so `low` and `high` may have changed even when
  // false is returned. The caller ends the run in that case.
  low = value_of(a);
  high = value_of(b);
  // The comparison is strict: "3:3" is refused just as "5:2" is.
  return std::isfinite(low) && std::isfinite(high) && low < high;
}

// A finite number, in decimal or exponent form.
bool read_length(std::string_view text, double& v) {
  if (!is_decimal_number(text)) return false;
  v = value_of(text);
  return within_value_range(v);  // as large as a dot's values may be, no larger
}

void read_color(RunSettings& s, std::string_view value, OutStream& console) {
  constexpr std::pair<std::string_view, ColorMode> kModes[] = {
      {"rgb", ColorMode::kRgb},
      {"value", ColorMode::kValue},
      {"chain", ColorMode::kChain},
      {"type", ColorMode::kType},
  };
  for (const auto& [name, mode] : kModes) {
    if (value != name) continue;
    s.color = mode;
    return;
  }
  report_bad_value(console, "--color mode", value, "rgb, value, chain or type");
}

void read_colormap(RunSettings& s, std::string_view value, OutStream& console) {
  if (!colormap_named(value)) {
    report_bad_value(console, "colour map", value,
                     "viridis, magma, plasma, cividis, turbo or gray");
  }
  s.colormap = std::string(value);
}

void read_range_option(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_range(value, s.range_low, s.range_high)) {
    report_bad_value(console, "--range", value, "LO:HI with LO below HI, as in 0:1");
  }
  s.range_given = true;
}

void read_sides(RunSettings& s, std::string_view value, OutStream& console) {
  int sides = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), sides);
  if (ec != std::errc() || end != value.data() + value.size() || sides < 3 || sides > 256) {
    report_bad_value(console, "--sides", value, "a whole number from 3 to 256");
  }
  s.sides = sides;
}

// "N%": N percent of each dot's radius.
void read_simplify(RunSettings& s, std::string_view value, OutStream& console) {
  const bool percent = value.ends_with('%');
  if (!read_length(percent ? value.substr(0, value.size() - 1) : value, s.simplify) ||
      !(s.simplify > 0.0)) {
    report_bad_value(console, "--simplify", value,
                     "a length above 0, as in 0.002, or a part of each radius, as in 1%");
  }
  if (percent) s.simplify /= 100.0;
  s.simplify_per_radius = percent;
  s.simplify_text = std::string(value);
}

void read_min_radius(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_length(value, s.min_radius) || s.min_radius < 0.0) {
    report_bad_value(console, "--min-radius", value, "a number of at least 0, as in 0.5");
  }
}

void read_radius_scale(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_length(value, s.radius_scale) || !(s.radius_scale > 0.0)) {
    report_bad_value(console, "--radius-scale", value, "a number above 0, as in 0.5");
  }
}

void read_radius(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_length(value, s.radius) || !(s.radius > 0.0)) {
    report_bad_value(console, "--radius", value, "a number above 0, as in 1.5");
  }
}

void read_bond_cutoff(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_length(value, s.bond_cutoff) || !(s.bond_cutoff > 0.0)) {
    report_bad_value(console, "--bond-cutoff", value, "a length above 0, as in 2.5");
  }
}

void read_voxel(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_length(value, s.voxel) || !(s.voxel > 0.0)) {
    report_bad_value(console, "--voxel", value, "a length above 0, as in 0.05");
  }
}

void read_adaptivity(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_length(value, s.adaptivity) || !(s.adaptivity >= 0.0 && s.adaptivity <= 1.0)) {
    report_bad_value(console, "--adaptivity", value, "a number from 0 to 1, as in 0.2");
  }
}

void read_columns(RunSettings& s, std::string_view value, OutStream& console) {
  std::string why;
  if (parse_column_list(value, why).empty()) {
    report_bad_value(console, "--columns", value,
                     "names from x y z r radius d diameter value red green blue chain, "
                     "split by commas, '-' for a column left out (" + why + ")");
  }
  s.table_columns = std::string(value);
}

void read_view(RunSettings& s, std::string_view value, OutStream& console) {
  const std::optional<View> view = view_named(value);
  if (!view) {
    report_bad_value(console, "--view", value, "front, back, left, right, top, bottom or iso");
  }
  s.view = *view;
}

void read_background(RunSettings& s, std::string_view value, OutStream& console) {
  if (!background_named(value)) {
    report_bad_value(console, "--background", value,
                     "white, black, gray, navy or a colour as #RRGGBB, as in #F0F0F0");
  }
  s.background = std::string(value);
}

void read_scale_bar(RunSettings& s, std::string_view value, OutStream& console) {
  if (!read_length(value, s.scale_bar) || !(s.scale_bar > 0.0)) {
    report_bad_value(console, "--scale-bar", value,
                     "a length above 0 in the dot file's units, as in 10");
  }
  s.scale_bar_text = std::string(value);
}

struct LongRow {
  LongOption option;  // the row's place in the table
  std::string_view name;
  bool takes_value = false;
  bool RunSettings::*flag = nullptr;  // set
  void (*read)(RunSettings& s, std::string_view value, OutStream& console) = nullptr;
};

constexpr LongRow kLongRows[] = {
    {.option = LONG_ADAPTIVITY, .name = "adaptivity", .takes_value = true, .read = read_adaptivity},
    {.option = LONG_BACKGROUND, .name = "background", .takes_value = true, .read = read_background},
    {.option = LONG_BOND_CUTOFF,
     .name = "bond-cutoff",
     .takes_value = true,
     .read = read_bond_cutoff},
    {.option = LONG_COLOR, .name = "color", .takes_value = true, .read = read_color},
    {.option = LONG_COLORMAP, .name = "colormap", .takes_value = true, .read = read_colormap},
    {.option = LONG_COLUMNS, .name = "columns", .takes_value = true, .read = read_columns},
    {.option = LONG_COMPRESS, .name = "compress", .flag = &RunSettings::compress},
    {.option = LONG_EXPONENTS, .name = "exponents", .flag = &RunSettings::exponents},
    {.option = LONG_HELP,
     .name = "help",
     .read =
         [](RunSettings&, std::string_view, OutStream& console) {
           print_help(console);
           throw RunExit{0};
         }},
    {.option = LONG_LEGEND, .name = "legend", .flag = &RunSettings::legend},
    {.option = LONG_MIN_RADIUS, .name = "min-radius", .takes_value = true, .read = read_min_radius},
    {.option = LONG_PDB, .name = "pdb", .flag = &RunSettings::pdb},
    {.option = LONG_RADIUS, .name = "radius", .takes_value = true, .read = read_radius},
    {.option = LONG_RADIUS_SCALE,
     .name = "radius-scale",
     .takes_value = true,
     .read = read_radius_scale},
    {.option = LONG_RANGE, .name = "range", .takes_value = true, .read = read_range_option},
    {.option = LONG_SCALE_BAR, .name = "scale-bar", .takes_value = true, .read = read_scale_bar},
    {.option = LONG_SIDES, .name = "sides", .takes_value = true, .read = read_sides},
    {.option = LONG_SIMPLIFY, .name = "simplify", .takes_value = true, .read = read_simplify},
    {.option = LONG_SOLID, .name = "solid", .flag = &RunSettings::solid},
    {.option = LONG_STANDALONE, .name = "standalone", .flag = &RunSettings::standalone},
    {.option = LONG_SWC, .name = "swc", .flag = &RunSettings::swc},
    {.option = LONG_TABLE, .name = "table", .flag = &RunSettings::table},
    {.option = LONG_VDB, .name = "vdb", .flag = &RunSettings::vdb},
    {.option = LONG_VERSION,
     .name = "version",
     .read =
         [](RunSettings&, std::string_view, OutStream& console) {
           print_version(console);
           throw RunExit{0};
         }},
    {.option = LONG_VIEW, .name = "view", .takes_value = true, .read = read_view},
    {.option = LONG_VOXEL, .name = "voxel", .takes_value = true, .read = read_voxel},
    {.option = LONG_XYZ, .name = "xyz", .flag = &RunSettings::xyz},
};

constexpr bool rows_in_place() {
  for (size_t i = 0; i < std::size(kLongRows); ++i) {
    if (kLongRows[i].option != LongOption(i)) return false;
  }
  return std::size(kLongRows) == LONG_COUNT;
}
static_assert(rows_in_place(), "each long option's row at the place its option names");

const LongRow* find_long(std::string_view name) {
  for (const LongRow& row : kLongRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// A format's option: set once the conflicts are tested.
void choose_long_format(Parse& p, const FormatRow& format, std::string_view name) {
  if (&format == p.long_format || &format == p.second_long_format) {
    report_repeated_long(p.console, name);
  }
  (p.long_format == nullptr ? p.long_format : p.second_long_format) = &format;
}

// The value of a long option that takes one and has none joined: the next argument.
std::string_view long_value(Parse& p, ArgCursor& args, std::string_view name) {
  if (args.at_last()) {
    print_usage(p.console);
    p.console.write("ZERB ERR: Missing value for --");
    p.console.write(name);
    p.console.write("\n");
    throw UsageFault{{1}, false};
  }
  return args.take_next();
}

void read_long(Parse& p, ArgCursor& args) {
  const std::string_view arg = args.current();
  std::string_view name = arg.substr(2);
  const size_t equals = name.find('=');
  const bool has_joined_value = equals != std::string_view::npos;
  std::string_view value = has_joined_value ? name.substr(equals + 1) : std::string_view();
  name = name.substr(0, equals);
  // A value joined to an option that takes none names no option.
  if (const FormatRow* format = format_of_long_option(name)) {
    if (has_joined_value) report_invalid_option(p.console, arg);
    choose_long_format(p, *format, name);
    return;
  }
  const LongRow* row = find_long(name);
  if (row == nullptr || (has_joined_value && !row->takes_value)) {
    report_invalid_option(p.console, arg);
  }
  if (p.long_given[row->option]) report_repeated_long(p.console, name);
  p.long_given[row->option] = true;
  if (row->takes_value && !has_joined_value) value = long_value(p, args, name);
  if (row->flag != nullptr) p.s.*row->flag = true;
  if (row->read != nullptr) row->read(p.s, value, p.console);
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

// ---- Once every argument is read.

// Adds `text` to the notes, when they are kept.
void add_note(std::vector<std::string>* notes, std::string text) {
  if (notes != nullptr) notes->push_back(std::move(text));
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

// A molecule's file or a trajectory, where no option names what the input holds.
void follow_molecule_endings(RunSettings& s, std::vector<std::string>* notes) {
  if (names_pdb_file(s.input_name)) {
    s.pdb = true;
    add_note(notes, "note: the input name '" + s.input_name +
                        "' names a PDB or mmCIF file: it is read as with --pdb");
  } else if (names_xyz_file(s.input_name)) {
    s.xyz = true;
    add_note(notes, "note: the input name '" + s.input_name +
                        "' ends in .xyz: it is read as with --xyz");
  }
}

// Where no option says what a file holds, the ending of its name does.
void follow_name_endings(Parse& p, std::vector<std::string>* notes) {
  RunSettings& s = p.s;
  // An option that says what the input holds outweighs its name.
  if (!s.swc && !s.table && !s.pdb && !s.xyz) {
    if (names_swc_file(s.input_name)) {
      s.swc = true;
      add_note(notes, "note: the input name '" + s.input_name + "' ends in " +
                          s.input_name.substr(s.input_name.size() - 4) +
                          ": it is read as with --swc");
    } else if (names_table_file(s.input_name)) {
      s.table = true;
      add_note(notes, "note: the input name '" + s.input_name + "' ends in " +
                          s.input_name.substr(s.input_name.size() - 4) +
                          ": it is read as with --table");
    } else {
      follow_molecule_endings(s, notes);
    }
  }
  const FormatRow* named = format_of_name(s.output_name);
  if (named == nullptr) return;
  const std::string ending =
      s.output_name.substr(s.output_name.size() - named->long_option.size() - 1);
  const std::string start = "the output name '" + s.output_name + "' ends in " + ending;
  if (p.long_format == nullptr && !p.vivid_given && !p.polyray_given) {
    p.long_format = named;
    add_note(notes, "note: " + start + ": it is written as with --" +
                        std::string(named->long_option));
  } else if (p.long_format != named) {
    const std::string given = p.long_format != nullptr
                                  ? "--" + std::string(p.long_format->long_option)
                              : p.vivid_given ? "/v"
                                              : "/pr";
    add_note(notes, "warning: " + start + ", but " + given + " is given: it is written as with " +
                        given);
  }
}

// The format written: a long option's, or else the classic one.
const FormatRow& chosen_format(const Parse& p) {
  return p.long_format != nullptr ? *p.long_format : format_row(p.s.format);
}

std::string cannot_combine(std::string_view option, std::string_view other) {
  return "\nZERB ERR: " + std::string(option) + " cannot be combined with " +
         std::string(other) + "\n";
}

std::string long_format_option(const Parse& p) {
  return "--" + std::string(p.long_format->long_option);
}

// The options of the mesh formats, as the table orders them: "--ply, --glb".
std::string mesh_format_options() {
  std::string list;
  for (const FormatRow& row : format_rows()) {
    if (row.family != FormatFamily::kMesh) continue;
    if (!list.empty()) list += ", ";
    list += "--";
    list += row.long_option;
  }
  return list;
}

// "--solid" or "--vdb", whichever is given: the level set's options name it.
std::string_view level_set_option(const Parse& p) { return p.s.vdb ? "--vdb" : "--solid"; }

// A format chosen beside --vdb, which is a format of its own: a long option's, or /v, /pr.
std::string_view format_beside_vdb(const Parse& p) {
  if (p.long_format != nullptr) return p.long_format->conflict_name;
  return p.s.format != FORMAT_POVRAY ? format_row(p.s.format).conflict_name : "";
}

// True when the --columns list `list`, already read, names `column`.
bool names_column(const std::string& list, TableColumn column) {
  std::string why;
  return has_column(parse_column_list(list, why), column);
}

// Options that cannot go together: when `when` holds, the run ends with `message`,
// or the one `build` makes. The first that holds is the one reported.
struct Conflict {
  bool (*when)(const Parse& p);
  std::string_view message = "";
  std::string (*build)(const Parse& p) = nullptr;
};

const Conflict kConflicts[] = {
    {.when = [](const Parse& p) { return p.s.close_chain && p.s.multiple_composites; },
     .message = "\nZERB ERR: /m and /c parameters cannot be combined\n"},
    {.when = [](const Parse& p) { return p.vivid_given && p.polyray_given; },
     .message = "\nZERB ERR: Vivid and PolyRay parameters cannot be combined\n"},
    {.when = [](const Parse& p) { return p.s.connectors_only && p.s.spheres_only; },
     .message = "\nZERB ERR: /s and /t parameters cannot be combined\n"},
    // A format of a long option with one of the classic letters, or with another.
    {.when = [](const Parse& p) { return p.long_format != nullptr && p.s.format != FORMAT_POVRAY; },
     .build =
         [](const Parse& p) {
           return cannot_combine(long_format_option(p), format_row(p.s.format).conflict_name);
         }},
    {.when = [](const Parse& p) { return p.second_long_format != nullptr; },
     .build =
         [](const Parse& p) {
           return cannot_combine(long_format_option(p), p.second_long_format->conflict_name);
         }},
    {.when = [](const Parse& p) { return p.s.standalone && !chosen_format(p).takes_standalone; },
     .build =
         [](const Parse& p) {
           return cannot_combine("--standalone", chosen_format(p).conflict_name);
         }},
    {.when = [](const Parse& p) { return p.s.standalone && p.s.bounds_only; },
     .message = "\nZERB ERR: --standalone cannot be combined with /bo\n"},
    // The view is the standalone camera's: without one it would do nothing.
    {.when = [](const Parse& p) { return p.long_given[LONG_VIEW] && !p.s.standalone; },
     .message = "\nZERB ERR: --view needs --standalone\n"},
    // The picture's ground, key and scale bar are the standalone picture's.
    {.when = [](const Parse& p) { return p.long_given[LONG_BACKGROUND] && !p.s.standalone; },
     .message = "\nZERB ERR: --background needs --standalone\n"},
    {.when = [](const Parse& p) { return p.s.legend && !p.s.standalone; },
     .message = "\nZERB ERR: --legend needs --standalone\n"},
    {.when = [](const Parse& p) { return p.long_given[LONG_SCALE_BAR] && !p.s.standalone; },
     .message = "\nZERB ERR: --scale-bar needs --standalone\n"},
    {.when = [](const Parse& p) { return p.s.legend && p.s.color == ColorMode::kRgb; },
     .message = "\nZERB ERR: --legend cannot be combined with --color rgb: the dots' own colours "
                "follow no key\n"},
    {.when = [](const Parse& p) { return p.s.legend && p.s.color == ColorMode::kNone; },
     .message = "\nZERB ERR: --legend needs --color value, chain or type\n"},
    {.when =
         [](const Parse& p) {
           return p.s.color != ColorMode::kNone && !chosen_format(p).takes_color;
         },
     .build = [](const Parse& p) { return std::string(chosen_format(p).color_refusal); }},
    {.when =
         [](const Parse& p) {
           return p.long_given[LONG_SIDES] && !meshes_tubes(chosen_format(p).family);
         },
     .build =
         [](const Parse&) {
           return "\nZERB ERR: --sides works only with the mesh formats (" + mesh_format_options() +
                  ")\n";
         }},
    {.when =
         [](const Parse& p) {
           return p.s.color != ColorMode::kValue && p.long_given[LONG_COLORMAP];
         },
     .message = "\nZERB ERR: --colormap needs --color value\n"},
    {.when =
         [](const Parse& p) {
           return p.s.color != ColorMode::kValue && p.long_given[LONG_RANGE];
         },
     .message = "\nZERB ERR: --range needs --color value\n"},
    {.when = [](const Parse& p) { return p.s.simplify > 0.0 && p.s.spheres_only; },
     .message = "\nZERB ERR: --simplify cannot be combined with /so: spheres alone make no tube\n"},
    {.when = [](const Parse& p) { return p.s.swc && p.s.close_chain; },
     .message = "\nZERB ERR: /c cannot be combined with --swc\n"},
    {.when = [](const Parse& p) { return p.s.swc && p.s.color == ColorMode::kRgb; },
     .message = "\nZERB ERR: --color rgb cannot be combined with --swc: SWC lines hold no colour "
                "values\n"},
    {.when = [](const Parse& p) { return p.s.swc && p.s.color == ColorMode::kValue; },
     .message = "\nZERB ERR: --color value cannot be combined with --swc: SWC lines hold no "
                "colour values\n"},
    {.when = [](const Parse& p) { return p.s.swc && p.s.table; },
     .message = "\nZERB ERR: --table cannot be combined with --swc\n"},
    {.when = [](const Parse& p) { return !p.s.table && p.long_given[LONG_COLUMNS]; },
     .message = "\nZERB ERR: --columns needs --table (or an input named .csv or .tsv)\n"},
    {.when =
         [](const Parse& p) {
           return !p.s.table_columns.empty() && p.s.color == ColorMode::kValue &&
                  !names_column(p.s.table_columns, TableColumn::kValue);
         },
     .message = "\nZERB ERR: --color value needs a value column in --columns\n"},
    {.when =
         [](const Parse& p) {
           return !p.s.table_columns.empty() && p.s.color == ColorMode::kRgb &&
                  !(names_column(p.s.table_columns, TableColumn::kRed) &&
                    names_column(p.s.table_columns, TableColumn::kGreen) &&
                    names_column(p.s.table_columns, TableColumn::kBlue));
         },
     .message = "\nZERB ERR: --color rgb needs red, green and blue columns in --columns\n"},
    {.when = [](const Parse& p) { return p.s.table && (p.s.pdb || p.s.xyz); },
     .message = "\nZERB ERR: --table cannot be combined with --pdb or --xyz\n"},
    {.when = [](const Parse& p) { return int(p.s.swc) + int(p.s.pdb) + int(p.s.xyz) > 1; },
     .message = "\nZERB ERR: --swc, --pdb and --xyz cannot be combined: each names what the "
                "input holds\n"},
    {.when = [](const Parse& p) { return (p.s.pdb || p.s.xyz) && p.s.color == ColorMode::kRgb; },
     .message = "\nZERB ERR: --color rgb cannot be combined with --pdb or --xyz: their atoms "
                "hold no colour values\n"},
    {.when = [](const Parse& p) { return p.s.xyz && p.s.color == ColorMode::kValue; },
     .message = "\nZERB ERR: --color value cannot be combined with --xyz: XYZ lines hold no "
                "colour values\n"},
    {.when = [](const Parse& p) { return p.s.xyz && p.s.color == ColorMode::kType; },
     .message = "\nZERB ERR: --color type needs --swc or --pdb\n"},
    {.when = [](const Parse& p) { return !p.s.swc && !p.s.pdb && p.s.color == ColorMode::kType; },
     .message = "\nZERB ERR: --color type needs --swc\n"},
    {.when = [](const Parse& p) { return p.long_given[LONG_RADIUS] && !p.s.pdb && !p.s.xyz; },
     .message = "\nZERB ERR: --radius needs --pdb or --xyz: a dot file gives each dot's "
                "radius\n"},
    {.when = [](const Parse& p) { return p.long_given[LONG_BOND_CUTOFF] && !p.s.xyz; },
     .message = "\nZERB ERR: --bond-cutoff needs --xyz\n"},
    // The level set: --solid meshes it in a mesh format, --vdb writes it as it is.
    {.when = [](const Parse& p) { return p.s.vdb && p.s.solid; },
     .message = "\nZERB ERR: --vdb cannot be combined with --solid: --vdb writes the level set, "
                "--solid its mesh\n"},
    {.when = [](const Parse& p) { return p.s.vdb && !format_beside_vdb(p).empty(); },
     .build = [](const Parse& p) { return cannot_combine("--vdb", format_beside_vdb(p)); }},
    {.when =
         [](const Parse& p) {
           return p.s.solid && !meshes_tubes(chosen_format(p).family);
         },
     .build =
         [](const Parse&) {
           return "\nZERB ERR: --solid works only with the mesh formats (" +
                  mesh_format_options() + ")\n";
         }},
    {.when = [](const Parse& p) { return (p.s.solid || p.s.vdb) && p.s.connectors_only; },
     .build = [](const Parse& p) { return cannot_combine(level_set_option(p), "/co"); }},
    {.when = [](const Parse& p) { return (p.s.solid || p.s.vdb) && p.s.cylinders_only; },
     .build = [](const Parse& p) { return cannot_combine(level_set_option(p), "/c1"); }},
    {.when = [](const Parse& p) { return (p.s.solid || p.s.vdb) && p.s.bounds_only; },
     .build = [](const Parse& p) { return cannot_combine(level_set_option(p), "/bo"); }},
    {.when = [](const Parse& p) { return (p.s.solid || p.s.vdb) && p.s.standalone; },
     .build = [](const Parse& p) { return cannot_combine("--standalone", level_set_option(p)); }},
    {.when = [](const Parse& p) { return p.s.vdb && p.s.color != ColorMode::kNone; },
     .message = "\nZERB ERR: --color cannot be combined with --vdb: the level set holds no "
                "colour\n"},
    {.when = [](const Parse& p) { return p.s.solid && p.long_given[LONG_SIDES]; },
     .message = "\nZERB ERR: --sides cannot be combined with --solid: the voxel size (--voxel) "
                "sets its detail\n"},
    {.when = [](const Parse& p) { return p.long_given[LONG_VOXEL] && !p.s.solid && !p.s.vdb; },
     .message = "\nZERB ERR: --voxel needs --solid or --vdb\n"},
    {.when = [](const Parse& p) { return p.long_given[LONG_ADAPTIVITY] && !p.s.solid; },
     .message = "\nZERB ERR: --adaptivity needs --solid\n"},
    // A GLB's own: --vdb writes no GLB.
    {.when =
         [](const Parse& p) {
           return p.s.compress && (p.s.vdb || chosen_format(p).long_option != "glb");
         },
     .message = "\nZERB ERR: --compress works only with --glb\n"},
    // Last, so that a command line that is wrong anyway says so first.
    {.when = [](const Parse& p) { return p.s.compress && !glb_compression_built_in(); },
     .build =
         [](const Parse&) {
           std::string message(1, '\n');
           message += glb_compression_missing_message();
           message += '\n';
           return message;
         }},
    {.when = [](const Parse& p) { return p.s.pdb && !pdb_built_in(); },
     .build =
         [](const Parse&) {
           std::string message(1, '\n');
           message += pdb_missing_message();
           message += '\n';
           return message;
         }},
    {.when = [](const Parse& p) { return (p.s.solid || p.s.vdb) && !solid_built_in(); },
     .build =
         [](const Parse& p) {
           std::string message(1, '\n');
           message += solid_missing_message(level_set_option(p));
           message += '\n';
           return message;
         }},
};

void refuse_conflicts(const Parse& p) {
  for (const Conflict& c : kConflicts) {
    if (!c.when(p)) continue;
    if (c.build == nullptr) fail(p.console, c.message);
    fail(p.console, c.build(p));
  }
}

}  // namespace

bool names_swc_file(std::string_view name) { return ends_in(name, ".swc"); }

bool names_pdb_file(std::string_view name) {
  if (ends_in(name, ".gz")) name.remove_suffix(3);
  return ends_in(name, ".pdb") || ends_in(name, ".ent") || ends_in(name, ".cif");
}

bool names_xyz_file(std::string_view name) { return ends_in(name, ".xyz"); }

bool names_table_file(std::string_view name) {
  return ends_in(name, ".csv") || ends_in(name, ".tsv");
}

std::string_view nearest_long_option(std::string_view arg) {
  if (!arg.starts_with("--")) return {};
  std::string_view name = arg.substr(2);
  name = name.substr(0, name.find('='));
  // A known name was refused for its value; one too long was meant as no option.
  if (find_long(name) != nullptr || format_of_long_option(name) != nullptr || name.size() > 40) {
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
  for (const LongRow& row : kLongRows) consider(row.name);
  for (const FormatRow& row : format_rows()) consider(row.long_option);
  return nearest;
}

RunSettings parse_options(const std::vector<std::string_view>& args, OutStream& console,
                          std::vector<JoinedValue>* joined, std::vector<std::string>* notes) {
  if (args.empty()) {
    print_usage(console);
    throw RunExit{0};
  }
  Parse p{.console = console, .joined = joined};
  for (ArgCursor cursor{.args = args}; cursor.at < args.size(); ++cursor.at) {
    if (cursor.current().starts_with("--")) {
      read_long(p, cursor);
    } else {
      read_letters(p, cursor);
    }
  }
  follow_name_endings(p, notes);
  refuse_conflicts(p);
  p.s.format = chosen_format(p).format;
  // Names and precision not given keep the defaults RunSettings starts with.
  return p.s;
}

}  // namespace zerb
