// The checking pass: tests every dot line and reports each faulty one.
#include "input/check_input.h"

#include <cstring>
#include <string_view>

#include "input/dot.h"
#include "input/scanner.h"
#include "run/shown_name.h"

namespace zerb {

namespace {

constexpr int kValues = 4;  // X, Y, Z, radius

// The four value texts of the last dot line that took part in the repeated-dot test.
struct PreviousTokens {
  char text[kValues][TOKEN_BUFFER_SIZE];
  size_t size[kValues];
};

// What a character of a dot line is to the checks, by byte value; 0 for the
// characters a dot line may not hold.
enum CharClass : unsigned char { kNotAllowed = 0, kWhite, kDigit, kMinus, kPoint };

constexpr struct ClassTable {
  CharClass of[256] = {};
  constexpr ClassTable() {
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      of[c] = is_white(ch) ? kWhite
              : (c >= '0' && c <= '9') ? kDigit
              : c == '-' ? kMinus
              : c == '.' ? kPoint
                         : kNotAllowed;
    }
  }
} kClasses;

// Where one value of the line lies and what its form holds.
struct ValueForm {
  size_t start = 0;
  size_t size = 0;
  int points = 0;
  int minus_signs = 0;
  bool minus_misplaced = false;  // a minus sign after the value's first character
};

// The form faults of one value, in the order they are looked for.
const char* const kFormMessages[kValues][3] = {
    {"Too many decimal characters in X value\n", "Too many minus signs in X value\n",
     "Misplaced minus sign in X value\n"},
    {"Too many decimal characters in Y value\n", "Too many minus signs in Y value\n",
     "Misplaced minus sign in Y value\n"},
    {"Too many decimal characters in Z value\n", "Too many minus signs in Z value\n",
     "Misplaced minus sign in Z value\n"},
    {"Too many decimal characters in radius value\n", "Too many minus signs in radius value\n",
     "Misplaced minus sign in radius value\n"},
};

// The form fault of a value, or nullptr when its form is right.
const char* form_fault(const ValueForm& form, const char* const messages[3]) {
  if (form.points > 1) return messages[0];
  if (form.minus_signs > 1) return messages[1];
  if (form.minus_misplaced) return messages[2];
  return nullptr;
}

// The end of a value of the plain form, an optional minus sign, digits, and a point
// with more digits, that starts at `p` and is followed by white space or the end
// of the line; nullptr for a value of any other form.
const char* plain_value_end(const char* p, const char* end) {
  if (p < end && *p == '-') ++p;
  while (p < end && is_digit(*p)) ++p;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && is_digit(*p)) ++p;
  }
  return p == end || is_white(*p) ? p : nullptr;
}

// The usual dot line: four values of the plain form and of allowed length, and
// nothing but allowed characters after them. Such a line fails no check but the
// repeated-dot test, so its values are all the rest of the checks needs.
bool split_plain_line(std::string_view line, size_t first, std::string_view (&values)[kValues]) {
  const char* p = line.data() + first;
  const char* const end = line.data() + line.size();
  for (std::string_view& value : values) {
    while (p < end && is_white(*p)) ++p;
    const char* const start = p;
    if (p == end || (p = plain_value_end(p, end)) == nullptr) return false;
    value = std::string_view(start, static_cast<size_t>(p - start));
    if (value.size() > static_cast<size_t>(kMaxValueLength)) return false;
  }
  for (; p < end; ++p) {
    if (kClasses.of[static_cast<unsigned char>(*p)] == kNotAllowed) return false;
  }
  return true;
}

// The repeated-dot test, which also makes this line's values the previous ones.
bool repeats_previous(const std::string_view (&values)[kValues], PreviousTokens& previous_tokens) {
  bool same = true;
  for (int i = 0; i < 3; ++i) {
    const std::string_view previous(previous_tokens.text[i], previous_tokens.size[i]);
    if (previous != values[i]) same = false;
  }
  for (int i = 0; i < kValues; ++i) {
    std::memcpy(previous_tokens.text[i], values[i].data(), values[i].size());
    previous_tokens.text[i][values[i].size()] = '\0';
    previous_tokens.size[i] = values[i].size();
  }
  return same;
}

constexpr const char* kRepeatedDot = "X, Y, and Z coordinates are the same as the previous line's\n";

// Runs the checks of a dot line whose first non-white character is at `first`.
// Returns the message of the first check that fails, or nullptr.
const char* dot_line_fault(std::string_view line, size_t first, bool after_blank_line,
                           PreviousTokens& previous_tokens) {
  std::string_view values[kValues];
  if (split_plain_line(line, first, values)) {
    return !after_blank_line && repeats_previous(values, previous_tokens) ? kRepeatedDot : nullptr;
  }

  // One pass over the line: every character must be allowed (the ones before
  // `first` are white space), and the first four values are measured as they
  // go by; later values share the fifth slot.
  ValueForm forms[kValues + 1];
  int last_value = -1;
  ValueForm form;  // the value being read, kept in registers until it ends
  bool in_value = false;
  for (size_t i = first; i < line.size(); ++i) {
    const CharClass c = kClasses.of[static_cast<unsigned char>(line[i])];
    if (c == kNotAllowed) return "Invalid character(s) found on this line\n";
    if (c == kWhite) {
      if (in_value) forms[last_value] = form;
      in_value = false;
      continue;
    }
    if (!in_value) {
      in_value = true;
      if (last_value < kValues) ++last_value;
      form = ValueForm{i, 0, 0, 0, false};
    }
    ++form.size;
    form.points += c == kPoint ? 1 : 0;
    if (c == kMinus) {
      ++form.minus_signs;
      form.minus_misplaced |= i != form.start;
    }
  }
  if (in_value) forms[last_value] = form;
  if (last_value < kValues - 1) return "Insufficient number of values on this line\n";

  for (int i = 0; i < kValues; ++i) values[i] = line.substr(forms[i].start, forms[i].size);

  for (std::string_view value : values) {
    if (value.size() > static_cast<size_t>(kMaxValueLength)) {
      return "Value longer than 80 characters on this line\n";
    }
  }

  if (!after_blank_line && repeats_previous(values, previous_tokens)) return kRepeatedDot;

  for (int i = 0; i < kValues; ++i) {
    if (const char* fault = form_fault(forms[i], kFormMessages[i])) return fault;
  }
  return nullptr;
}

}  // namespace

bool dot_line_passes(std::string_view line) {
  size_t first = 0;
  while (first < line.size() && is_white(line[first])) ++first;
  PreviousTokens unused;
  // After a blank line no dot is a repeat, so every other check runs.
  return dot_line_fault(line, first, true, unused) == nullptr;
}

void check_input_file(RunContext& ctx, LineReader& reader, int64_t line_size) {
  OutStream& console = *ctx.console;
  const bool quiet = ctx.settings.quiet;

  // Holds a blank, so no value text can equal it.
  constexpr std::string_view kDummy = "dummy init";
  PreviousTokens previous_tokens;
  for (int i = 0; i < kValues; ++i) {
    std::memcpy(previous_tokens.text[i], kDummy.data(), kDummy.size() + 1);
    previous_tokens.size[i] = kDummy.size();
  }

  bool file_has_errors = false;
  bool after_blank_line = false;
  int64_t dot_line_count = 0;

  if (!quiet) {
    console.write("\n     Testing input file: ");
    write_shown(console, ctx.settings.input_name, ctx.console_on_terminal);
    console.write("\nLine 0: ");
  }

  std::string_view line;
  while (reader.read_line(line_size, line)) {
    size_t first = 0;
    while (first < line.size() && is_white(line[first])) ++first;
    if (first == line.size()) {
      after_blank_line = true;
      continue;
    }
    if (line[first] == ';') {
      after_blank_line = false;
      continue;
    }
    if (const char* fault = dot_line_fault(line, first, after_blank_line, previous_tokens)) {
      console.write(fault);
      file_has_errors = true;
    }
    if (!quiet) {
      ++dot_line_count;
      console.write("\r   * Line ");
      console.integer(dot_line_count);
      console.write(": ");
    }
  }

  if (!quiet) {
    console.put('\r');
    console.blanks(31);
  }
  if (file_has_errors) {
    fail(console, "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n");
  }
  if (!quiet) console.write("\r     Input file passed error tests.");
  reader.rewind();
}

}  // namespace zerb
