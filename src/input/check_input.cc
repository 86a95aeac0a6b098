// The checking pass: tests every dot line and reports each faulty one.
#include "input/check_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "input/check_report.h"
#include "input/dot.h"
#include "input/dot_line.h"
#include "input/scanner.h"
#include "common/diagnostics.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

constexpr int kValues = 4;  // X, Y, Z, radius
// With --color rgb, red, green and blue follow.
constexpr int kMostValues = 7;

// X, Y and Z: the values the repeated-dot test compares.
constexpr int kPlaceValues = 3;

// The X, Y and Z texts of the last dot line that took part in the repeated-dot test.
struct PreviousTokens {
  char text[kPlaceValues][TOKEN_BUFFER_SIZE];
  size_t size[kPlaceValues];
  uint64_t line = 0;  // its number in the file
};

// What a faulty dot line got wrong, for its diagnostic.
enum FaultKind {
  kBadChar, kFewValues, kLongValue, kRepeat, kPoints, kMinusSigns, kMisplacedMinus,
  kNotANumber, kTooLarge, kColorRange
};
struct FaultDetail {
  FaultKind kind = kBadChar;
  size_t at = 0;           // where in the line the first offending character is
  int value = 0;           // which value: X, Y, Z, radius
  uint64_t count = 0;      // values found, points or minus signs, or the repeated line
  std::string_view text;   // the value's text
};

// What a character of a dot line is to the checks, by byte value; 0 for the
// characters a dot line may not hold. Those of the exponent form (+, e, E) it
// holds only where the run reads that form.
enum CharClass : unsigned char { kNotAllowed = 0, kWhite, kDigit, kMinus, kPoint, kExponentForm };

constexpr struct ClassTable {
  CharClass of[256] = {};
  constexpr ClassTable() {
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      of[c] = is_white(ch) ? kWhite
              : (c >= '0' && c <= '9') ? kDigit
              : c == '-' ? kMinus
              : c == '.' ? kPoint
              : c == '+' || c == 'e' || c == 'E' ? kExponentForm
                         : kNotAllowed;
    }
  }
} kClasses;

bool allowed(CharClass c, bool exponents) {
  return c != kNotAllowed && (exponents || c != kExponentForm);
}

// Where one value of the line lies and what its form holds.
struct ValueForm {
  size_t start = 0;
  size_t size = 0;
  int points = 0;
  int minus_signs = 0;
  bool minus_misplaced = false;  // a minus sign after the value's first character
  bool exponent_form = false;    // holds +, e or E: read by the number's rules
  size_t second_point = 0;       // where the second of each stands, and the first
  size_t second_minus = 0;       // misplaced minus sign
  size_t misplaced_at = 0;
};

// The faults of one value's form, in the order they are looked for, and of a value
// in exponent form: one that is not a number, one too large.
struct ValueMessages {
  const char* form[3];
  const char* not_a_number;
  const char* too_large;
};
#define ZERB_VALUE_MESSAGES(name)                                                    \
  {{"Too many decimal characters in " name " value\n",                              \
    "Too many minus signs in " name " value\n", "Misplaced minus sign in " name " value\n"}, \
   "Invalid number in " name " value\n", "Number too large in " name " value\n"}
// X, Y, Z, radius, then red, green and blue, or the value of --color value.
const ValueMessages kValueMessages[kMostValues + 1] = {
    ZERB_VALUE_MESSAGES("X"),     ZERB_VALUE_MESSAGES("Y"),   ZERB_VALUE_MESSAGES("Z"),
    ZERB_VALUE_MESSAGES("radius"), ZERB_VALUE_MESSAGES("red"), ZERB_VALUE_MESSAGES("green"),
    ZERB_VALUE_MESSAGES("blue"),  ZERB_VALUE_MESSAGES("colour"),
};
#undef ZERB_VALUE_MESSAGES
const char* const kValueNames[kMostValues + 1] = {"X",   "Y",     "Z",    "radius",
                                                  "red", "green", "blue", "colour"};
constexpr int kColourValue = kMostValues;  // the name of value 5 under --color value

// What the run asks of a dot line beyond the classic rules.
struct LineRules {
  bool exponents = false;  // values may be in exponent form
  int values = kValues;    // values the line must hold
  bool rgb = false;        // values 5 to 7 are colours from 0 to 1
  bool colour_value = false;  // value 5 is mapped through a colour map

  explicit LineRules(const RunSettings& s)
      : exponents(s.exponents),
        values(kValues + (s.color == ColorMode::kRgb ? 3 : s.color == ColorMode::kValue ? 1 : 0)),
        rgb(s.color == ColorMode::kRgb),
        colour_value(s.color == ColorMode::kValue) {}

  // Which name value `i` has in the messages.
  int name_of(int i) const { return colour_value && i == kValues ? kColourValue : i; }
};

// The form fault of a value, or nullptr when its form is right.
const char* form_fault(const ValueForm& form, const char* const messages[3], FaultDetail& d) {
  if (form.points > 1) {
    d = {kPoints, form.second_point, 0, uint64_t(form.points), {}};
    return messages[0];
  }
  if (form.minus_signs > 1) {
    d = {kMinusSigns, form.second_minus, 0, uint64_t(form.minus_signs), {}};
    return messages[1];
  }
  if (form.minus_misplaced) {
    d = {kMisplacedMinus, form.misplaced_at, 0, 0, {}};
    return messages[2];
  }
  return nullptr;
}

// The usual dot line: the values the rules ask for, of the plain form and of allowed
// length, and nothing but allowed characters after them. Such a line fails no check
// of its form, so its values are all the rest of the checks needs.
bool split_plain_line(std::string_view line, size_t first, const LineRules& rules,
                      std::string_view (&values)[kMostValues]) {
  const bool exponents = rules.exponents;
  const char* p = line.data() + first;
  const char* const end = line.data() + line.size();
  for (int i = 0; i < rules.values; ++i) {
    std::string_view& value = values[i];
    while (p < end && is_white(*p)) ++p;
    const char* const start = p;
    if (p == end || (p = read_plain_form(p, end).end) == nullptr) return false;
    value = std::string_view(start, static_cast<size_t>(p - start));
    if (value.size() > static_cast<size_t>(kMaxValueLength)) return false;
  }
  for (; p < end; ++p) {
    if (!allowed(kClasses.of[static_cast<unsigned char>(*p)], exponents)) return false;
  }
  return true;
}

// The repeated-dot test, which also makes this line's values the previous ones;
// `previous_line` receives the number of the line they were.
bool repeats_previous(const std::string_view (&values)[kMostValues],
                      PreviousTokens& previous_tokens, uint64_t line_number,
                      uint64_t& previous_line) {
  previous_line = previous_tokens.line;
  previous_tokens.line = line_number;
  bool same = true;
  for (int i = 0; i < kPlaceValues; ++i) {
    const std::string_view previous(previous_tokens.text[i], previous_tokens.size[i]);
    if (previous != values[i]) same = false;
    std::memcpy(previous_tokens.text[i], values[i].data(), values[i].size());
    previous_tokens.size[i] = values[i].size();
  }
  return same;
}

constexpr const char* kRepeatedDot =
    "X, Y, and Z coordinates are the same as the previous line's\n";

// The colour test, last of all: red, green and blue from 0 to 1.
const char* colour_fault(const std::string_view (&values)[kMostValues], const LineRules& rules,
                         const char* line_start, FaultDetail& d) {
  if (!rules.rgb) return nullptr;
  for (int i = kValues; i < rules.values; ++i) {
    const double v = value_of(values[i]);
    if (v >= 0.0 && v <= 1.0) continue;
    d = {kColorRange, static_cast<size_t>(values[i].data() - line_start), i, 0, values[i]};
    return "Colour value outside 0 to 1 on this line\n";
  }
  return nullptr;
}

// Runs the checks of a dot line whose first non-white character is at `first`,
// line `line_number` of the file, under `rules`. Returns the message of the first
// check that fails, or nullptr; `values` receives the texts of the values the
// rules ask for, and `detail`, when given, what the fault is.
const char* dot_line_fault(std::string_view line, size_t first, bool after_blank_line,
                           const LineRules& rules, PreviousTokens& previous_tokens,
                           std::string_view (&values)[kMostValues],
                           FaultDetail* detail = nullptr, uint64_t line_number = 0) {
  FaultDetail unused;
  FaultDetail& d = detail != nullptr ? *detail : unused;
  uint64_t previous_line = 0;
  if (split_plain_line(line, first, rules, values)) {
    if (!after_blank_line &&
        repeats_previous(values, previous_tokens, line_number, previous_line)) {
      d = {kRepeat, static_cast<size_t>(values[0].data() - line.data()), 0, previous_line, {}};
      return kRepeatedDot;
    }
    return colour_fault(values, rules, line.data(), d);
  }

  // One pass over the line: every character must be allowed (the ones before
  // `first` are white space), and the values the rules ask for are measured as
  // they go by; later values share the slot after them.
  const int needed = rules.values;
  ValueForm forms[kMostValues + 1];
  int last_value = -1;
  ValueForm form;  // the value being read, kept in registers until it ends
  bool in_value = false;
  for (size_t i = first; i < line.size(); ++i) {
    const CharClass c = kClasses.of[static_cast<unsigned char>(line[i])];
    if (!allowed(c, rules.exponents)) {
      d = {kBadChar, i, 0, 0, {}};
      return "Invalid character(s) found on this line\n";
    }
    if (c == kWhite) {
      if (in_value) forms[last_value] = form;
      in_value = false;
      continue;
    }
    if (!in_value) {
      in_value = true;
      if (last_value < needed) ++last_value;
      form = ValueForm{i, 0, 0, 0, false};
    }
    ++form.size;
    if (c == kExponentForm) form.exponent_form = true;
    if (c == kPoint && ++form.points == 2) form.second_point = i;
    if (c == kMinus) {
      if (++form.minus_signs == 2) form.second_minus = i;
      if (i != form.start && !form.minus_misplaced) {
        form.minus_misplaced = true;
        form.misplaced_at = i;
      }
    }
  }
  if (in_value) forms[last_value] = form;
  if (last_value < needed - 1) {
    const ValueForm& last = forms[last_value];
    d = {kFewValues, last.start + last.size, needed, uint64_t(last_value + 1), {}};
    return "Insufficient number of values on this line\n";
  }

  for (int i = 0; i < needed; ++i) values[i] = line.substr(forms[i].start, forms[i].size);

  for (int i = 0; i < needed; ++i) {
    if (values[i].size() > static_cast<size_t>(kMaxValueLength)) {
      d = {kLongValue, forms[i].start + kMaxValueLength, rules.name_of(i), 0, {}};
      return "Value longer than 80 characters on this line\n";
    }
  }

  if (!after_blank_line &&
      repeats_previous(values, previous_tokens, line_number, previous_line)) {
    d = {kRepeat, forms[0].start, 0, previous_line, {}};
    return kRepeatedDot;
  }

  for (int i = 0; i < needed; ++i) {
    const ValueMessages& messages = kValueMessages[rules.name_of(i)];
    const char* fault = nullptr;
    if (!forms[i].exponent_form) {
      fault = form_fault(forms[i], messages.form, d);
    } else if (!is_decimal_number(values[i])) {
      d = {kNotANumber, forms[i].start, 0, 0, {}};
      fault = messages.not_a_number;
    } else if (!within_value_range(value_of(values[i]))) {
      d = {kTooLarge, forms[i].start, 0, 0, {}};
      fault = messages.too_large;
    }
    if (fault != nullptr) {
      d.value = rules.name_of(i);
      d.text = values[i];
      return fault;
    }
  }
  return colour_fault(values, rules, line.data(), d);
}

// Small counts in words, as the texts read.
void append_count(FaultText& s, uint64_t n) {
  static const char* const kWords[] = {"no", "one", "two", "three", "four", "five",
                                       "six", "seven", "eight", "nine", "ten"};
  if (n <= 10) {
    s << kWords[n];
  } else {
    s << n;
  }
}

// Says in words what `d` found wrong in the line, whose fault lies at file
// offset `at`.
void fault_text(FaultText& s, const FaultDetail& d, const LineReader& reader, uint64_t at) {
  const auto value = [&] {
    s << "the " << kValueNames[d.value] << " value '" << d.text << "' has ";
  };
  switch (d.kind) {
    case kBadChar: {
      if (byte_order_mark_at(reader, at)) {
        append_byte_order_mark(s, "a dot file");
        return;
      }
      s << "invalid ";
      append_character(s, reader, at);
      return;
    }
    case kFewValues:
      s << d.count << (d.count == 1 ? " value" : " values") << "; a dot line needs "
        << uint64_t(d.value);
      s << (d.value == kValues + 3   ? " under --color rgb: X Y Z radius red green blue"
            : d.value == kValues + 1 ? " under --color value: X Y Z radius colour"
                                     : ": X Y Z radius");
      return;
    case kColorRange:
      s << kValueNames[d.value] << " value " << d.text << " is outside 0 to 1";
      return;
    case kLongValue:
      s << "the " << kValueNames[d.value] << " value is longer than 80 characters";
      return;
    case kRepeat:
      s << "same X, Y and Z as line " << d.count;
      return;
    case kPoints:
      value();
      append_count(s, d.count);
      s << " decimal points";
      return;
    case kMinusSigns:
      value();
      append_count(s, d.count);
      s << " minus signs";
      return;
    case kMisplacedMinus:
      value();
      s << "a minus sign after its first character";
      return;
    case kNotANumber:
      s << "the " << kValueNames[d.value] << " value '" << d.text
        << "' is not a number (such as 12, -0.5, 1.5e-3 or +2E4)";
      return;
    case kTooLarge:
      s << "the " << kValueNames[d.value] << " value '" << d.text
        << "' is too large (at most 1e80, as in plain form)";
      return;
  }
}

// Says once a run, after the character at file offset `at` refused a dot line,
// how to read numbers in exponent form, if that character stands in one. True when
// it did. The value is read from the file: a long line's short form cuts it.
bool note_exponent_form(const RunReport& report, const LineReader& reader, uint64_t at) {
  constexpr size_t kReach = kMaxValueLength;  // a longer value is refused for its length
  const uint64_t from = at > kReach ? at - kReach : 0;
  char bytes[2 * kReach + 1];
  const size_t n = reader.read_at(from, bytes, sizeof bytes);
  const auto ends_value = [](char c) { return is_white(c) || c == '\0'; };
  size_t begin = static_cast<size_t>(at - from);
  while (begin > 0 && !ends_value(bytes[begin - 1])) --begin;
  size_t end = static_cast<size_t>(at - from);
  while (end < n && !ends_value(bytes[end])) ++end;
  const std::string_view value(bytes + begin, end - begin);
  if ((begin == 0 && from > 0) || (end == n && n == sizeof bytes) ||
      value.size() > static_cast<size_t>(kMaxValueLength) || !is_decimal_number(value) ||
      value.find_first_of("eE") == std::string_view::npos) {
    return false;
  }
  FaultText note;
  note << "note: numbers in exponent form (" << value
       << ") are not read; write plain decimals, or use --exponents";
  diagnose_hint(report, note.view());
  return true;
}

}  // namespace

bool dot_line_passes(std::string_view line, const RunSettings& settings) {
  const size_t first = classify_line(line).first;
  PreviousTokens unused;
  std::string_view values[kMostValues];
  // After a blank line no dot is a repeat, so every other check runs.
  return dot_line_fault(line, first, true, LineRules(settings), unused, values) == nullptr;
}

int values_of_dot_line(const RunSettings& settings) { return LineRules(settings).values; }

void apply_line_rules(LineReader& reader, const RunSettings& settings) {
  reader.allow_exponent_form(settings.exponents);
  reader.keep_values(values_of_dot_line(settings));
}

CheckedFile check_input_file(const RunSettings& s, const RunReport& report, LineReader& reader,
                             int64_t line_size) {
  OutStream& console = *report.console;
  const bool quiet = s.quiet;
  const LineRules rules(s);
  const bool exponents = rules.exponents;
  bool exponent_form_noted = false;
  CheckedFile checked;

  // Holds a blank, so no value text can equal it.
  constexpr std::string_view kDummy = "dummy init";
  PreviousTokens previous_tokens;
  for (int i = 0; i < kPlaceValues; ++i) {
    std::memcpy(previous_tokens.text[i], kDummy.data(), kDummy.size());
    previous_tokens.size[i] = kDummy.size();
  }

  LineLabel label;  // the console line of each dot line
  bool file_has_errors = false;
  bool after_blank_line = false;
  int64_t dot_line_count = 0;

  write_check_header(s, report);

  // Diagnostics count every line of the file from 1, and columns from its start.
  uint64_t line_number = 1;
  uint64_t line_start = 0;

  std::string_view line;
  std::string_view values[kMostValues];  // of each dot line in turn
  bool carriage_returns_noted = false;
  while (reader.read_line(line_size, line)) {
    const uint64_t this_line = line_number;
    const uint64_t this_line_start = line_start;
    if (reader.last_ended_line()) {
      ++line_number;
      line_start = reader.tell();
    }
    if (!carriage_returns_noted && reader.last_has_lone_carriage_return()) {
      note_carriage_returns(report, this_line);
      carriage_returns_noted = true;
    }
    const auto [kind, first] = classify_line(line);
    if (kind != LINE_DOT) {
      after_blank_line = kind == LINE_BLANK;
      continue;
    }
    FaultDetail detail;
    const char* fault = dot_line_fault(line, first, after_blank_line, rules, previous_tokens,
                                       values, &detail, this_line);
    if (fault == nullptr && rules.colour_value) {
      const double v = value_of(values[kValues]);
      checked.low = checked.has_values ? std::min(checked.low, v) : v;
      checked.high = checked.has_values ? std::max(checked.high, v) : v;
      checked.has_values = true;
    }
    if (fault != nullptr) {
      console.write(fault);
      file_has_errors = true;
      const uint64_t at = reader.offset_of(detail.at);
      FaultText text;
      fault_text(text, detail, reader, at);
      diagnose_fault(s, report, reader, this_line, this_line_start, at, text.view());
      if (detail.kind == kBadChar && !exponents && !exponent_form_noted) {
        exponent_form_noted = note_exponent_form(report, reader, at);
      }
    }
    if (!quiet) label.print(console, ++dot_line_count);
  }

  finish_check(s, report, file_has_errors);
  reader.rewind();
  return checked;
}

}  // namespace zerb
