// Tests of the checking pass: every check and message, the console bytes with and
// without quiet, and input that is faulty in every way a file can be.
#include "input/check_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

#include "alloc_count_util.h"
#include "process_util.h"

namespace zerb {
namespace {

const std::string kFailed =
    "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n";
const std::string kPassed = "\r     Input file passed error tests.";
const std::string kWipe = "\r" + std::string(31, ' ');

const char kInsufficient[] = "Insufficient number of values on this line\n";
const char kInvalid[] = "Invalid character(s) found on this line\n";
const char kRepeated[] = "X, Y, and Z coordinates are the same as the previous line's\n";
const char kTooLong[] = "Value longer than 80 characters on this line\n";

std::string header(const std::string& name) {
  return "\n     Testing input file: " + name + "\nLine 0: ";
}

std::string label(int64_t n) { return "\r   * Line " + std::to_string(n) + ": "; }

struct Checked {
  int code = 0;          // 0 when the file passed
  std::string console;
  std::string next_line;  // what the reader gives next: the first line once rewound
};

Checked check(const std::string& text, bool quiet, const std::string& name = "dots.zrb",
              bool exponents = false) {
  RunSettings settings;
    RunReport report;
  settings.quiet = quiet;
  settings.exponents = exponents;
  settings.input_name = name;
  Checked result;
  {
    OutStream console(&result.console);
    report.console = &console;
    LineReader reader(text);
    const int64_t line_size = reader.measure_longest_line();
    try {
      check_input_file(settings, report, reader, line_size);
      std::string_view line;
      if (reader.read_line(line_size, line)) result.next_line = line;
    } catch (const RunExit& e) {
      result.code = e.code;
    }
  }
  return result;
}

// The messages of a file in quiet mode, where nothing else is written between them.
struct FileCase {
  std::string text;
  std::string messages;  // empty: the file passes
};

void expect_messages(const FileCase& c) {
  Checked r = check(c.text, true);
  if (c.messages.empty()) {
    EXPECT_EQ(r.code, 0) << c.text;
    EXPECT_EQ(r.console, "") << c.text;
  } else {
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_EQ(r.console, c.messages + kFailed) << c.text;
  }
}

TEST(CheckInput, LineChecks) {
  const FileCase cases[] = {
      {"", ""},
      {"; only a comment\n\n   \n\t; another\n", ""},
      {"0 0 0 1\n2.5 0 0 1\n\n-1 -2.25 .5 0.75\n", ""},
      {"\t-1.5  2\t3 0.25\r\n", ""},
      {"1 2 3 4 5 6 7\n", ""},
      // A value need not hold a digit; a negative radius is accepted.
      {"- . -. -5\n", ""},
      {"1 2 3 -0.5", ""},
      // Number of values.
      {"1 2 3\n", kInsufficient},
      {"1 2\n", kInsufficient},
      {"1", kInsufficient},
      {"1 2 3 \t \r\n", kInsufficient},
      // Characters: everywhere on the line, leading white space and extra values too.
      {"1 2 3 4 ; note\n", kInvalid},
      {"1e3 2 3 4\n", kInvalid},
      {"+1 2 3 4\n", kInvalid},
      {"1 2 3 4 5 x\n", kInvalid},
      {"1,5 2 3 4\n", kInvalid},
      {"1 2 x\n", kInvalid},  // characters come before the count
      {"\x01 1 2 3 4\n", kInvalid},
      {"1 2 3 4\xA0\n", kInvalid},
      {"1\xC3\xA9 2 3 4\n", kInvalid},
      // Form, for each value in turn, the first rule that applies.
      {"--5 0 0 1\n", "Too many minus signs in X value\n"},
      {"5- 0 0 1\n", "Misplaced minus sign in X value\n"},
      {"1-2 0 0 1\n", "Misplaced minus sign in X value\n"},
      {"1.2.3 0 0 1\n", "Too many decimal characters in X value\n"},
      {"-.-. 0 0 1\n", "Too many decimal characters in X value\n"},
      {"-5- 0 0 1\n", "Too many minus signs in X value\n"},
      {"0 1..2 0 1\n", "Too many decimal characters in Y value\n"},
      {"0 --1 0 1\n", "Too many minus signs in Y value\n"},
      {"0 1- 0 1\n", "Misplaced minus sign in Y value\n"},
      {"0 0 .1. 1\n", "Too many decimal characters in Z value\n"},
      {"0 0 -1-1 1\n", "Too many minus signs in Z value\n"},
      {"0 0 0- 1\n", "Misplaced minus sign in Z value\n"},
      {"0 0 0 1.0.\n", "Too many decimal characters in radius value\n"},
      {"0 0 0 --1\n", "Too many minus signs in radius value\n"},
      {"0 0 0 1-", "Misplaced minus sign in radius value\n"},
      {"1-2 1.2.3 --1 0\n", "Misplaced minus sign in X value\n"},
      {"0 0 0 1 1.2.3 --4 5-\n", ""},  // values after the fourth take no part
  };
  for (const FileCase& c : cases) expect_messages(c);
}

// With --exponents a value may be any number strtod reads, but for its hexadecimal
// forms, infinities and NaN; the plain forms keep their rules.
TEST(CheckInput, ExponentForm) {
  const struct {
    const char* value;
    const char* fault;  // the message when the value stands as X; "" when accepted
  } cases[] = {
      {"1e5", ""},
      {"1E5", ""},
      {"1.5e-3", ""},
      {"-2.5E+04", ""},
      {"+1", ""},
      {"+.5", ""},
      {"1.e2", ""},
      {".5e1", ""},
      {"-0e0", ""},
      {"1.000000000000000000e+00", ""},
      {"1e-400", ""},  // too small for a double: it reads as 0, as strtod gives it
      // As large as a plain value of 80 nines, and no larger: the scene's arithmetic
      // stays finite.
      {"1e80", ""},
      {"-1e80", ""},
      {"1.0000000000000002e80", "Number too large in X value\n"},
      {"1.7976931348623157e308", "Number too large in X value\n"},
      {"-", ""},       // the plain forms as before
      {"-.", ""},
      {"1e", "Invalid number in X value\n"},
      {"e5", "Invalid number in X value\n"},
      {"1e+", "Invalid number in X value\n"},
      {"+", "Invalid number in X value\n"},
      {"+-1", "Invalid number in X value\n"},
      {"-+1", "Invalid number in X value\n"},
      {"1e5e3", "Invalid number in X value\n"},
      {"1e5.5", "Invalid number in X value\n"},
      {"1.5.2e3", "Invalid number in X value\n"},
      {"--1e5", "Invalid number in X value\n"},
      {"1+2", "Invalid number in X value\n"},
      {".e1", "Invalid number in X value\n"},
      {"1e999", "Number too large in X value\n"},
      {"-1.8e308", "Number too large in X value\n"},
      {"0x1p3", kInvalid},
      {"inf", kInvalid},
      {"nan", kInvalid},
      {"1d5", kInvalid},
      {"1.2.3", "Too many decimal characters in X value\n"},
      {"5-", "Misplaced minus sign in X value\n"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(c.value) + " 0 0 1\n";
    const Checked r = check(text, true, "dots.zrb", true);
    EXPECT_EQ(r.console, *c.fault ? c.fault + kFailed : "") << c.value;
    // The same value as the radius, and without --exponents a character fault.
    std::string fault = c.fault;
    if (const size_t at = fault.find("X value"); at != std::string::npos) {
      fault.replace(at, 1, "radius");
    }
    EXPECT_EQ(check("0 0 0 " + std::string(c.value) + "\n", true, "dots.zrb", true).console,
              *c.fault ? fault + kFailed : "")
        << c.value;
    const bool plain = std::string_view(c.value).find_first_of("+eE") == std::string_view::npos;
    if (!plain) {
      EXPECT_EQ(check(text, true).console, kInvalid + kFailed) << c.value;
    }
  }
  // Values after the fourth may hold the form's characters too, and nothing more.
  EXPECT_EQ(check("0 0 0 1 5e+3 +2\n", true, "dots.zrb", true).console, "");
  EXPECT_EQ(check("0 0 0 1 5e+3 x\n", true, "dots.zrb", true).console, kInvalid + kFailed);
}

TEST(CheckInput, RepeatedDots) {
  const FileCase cases[] = {
      {"0 0 0 1\n", ""},  // the first dot line has nothing to repeat
      {"0 0 0 1\n0 0 0 2\n", kRepeated},
      {"10 20 30 1\n1 2 3 1\n", ""},
      {"1.0 2 3 1\n1 2 3 1\n", ""},  // texts are compared, not numbers
      {"1 2 3 1\n1 2 3.0 1\n", ""},
      {"1 2 3 1\n\t1  2 3   9 77\n", kRepeated},
      {"0 0 0 1\n; comment\n0 0 0 1\n", kRepeated},
      // After a blank line the test is off until a comment line turns it on.
      {"0 0 0 1\n\n0 0 0 1\n0 0 0 1\n", ""},
      {"0 0 0 1\n\n; comment\n0 0 0 1\n", kRepeated},
      {"0 0 0 1\n \t\r\n;c\n0 0 0 1\n", kRepeated},
      // It then compares with the last line tested before the blank line.
      {"0 0 0 1\n\n5 5 5 1\n;c\n0 0 0 1\n", kRepeated},
      {"0 0 0 1\n\n5 5 5 1\n;c\n5 5 5 1\n", ""},
      // A line that fails an earlier check does not become the previous line.
      {"0 0 0 1\n0 0 0 1x\n0 0 0 2\n", std::string(kInvalid) + kRepeated},
      {"0 0 0 1\n0 0 0\n0 0 0 2\n", std::string(kInsufficient) + kRepeated},
      {"0 0 0 1\n9 9 9 " + std::string(81, '1') + "\n0 0 0 2\n", std::string(kTooLong) + kRepeated},
      // A line that fails the repeat test or the form test does.
      {"0 0 0 1\n0 0 0 1\n0 0 0 1\n", std::string(kRepeated) + kRepeated},
      {"0 0 0 1\n5 5 5 1.2.3\n5 5 5 1\n",
       std::string("Too many decimal characters in radius value\n") + kRepeated},
      // One message a line: the repeat comes before the form.
      {"0 0 0 1\n0 0 0 1.2.3\n", kRepeated},
  };
  for (const FileCase& c : cases) expect_messages(c);
}

// Values of more than 80 characters are refused after the count and before the
// repeat test; texts after the fourth value are not measured.
TEST(CheckInput, LongValues) {
  const std::string v80(80, '1');
  const std::string v81(81, '1');
  const FileCase cases[] = {
      {v80 + " " + v80 + " -" + std::string(79, '2') + " " + v80 + "\n", ""},
      {v81 + " 0 0 1\n", kTooLong},
      {"0 " + v81 + " 0 1\n", kTooLong},
      {"0 0 " + v81 + " 1\n", kTooLong},
      {"0 0 0 " + v81, kTooLong},
      {"0 0 0 1 " + std::string(5000, '7') + "\n", ""},
      {v81 + " 0 0\n", kInsufficient},
      {v81 + " 0 0 1x\n", kInvalid},
      {"0 0 0 1\n0 0 0 " + v81 + "\n", kTooLong},  // not the repeat
      {"1.2.3" + v80 + " 0 0 1\n", kTooLong},
  };
  for (const FileCase& c : cases) expect_messages(c);
}

// A line's text ends at its first NUL byte, and a NUL ends a line for the
// measurement, so the bytes after it come as a piece of their own.
TEST(CheckInput, NulBytes) {
  const FileCase cases[] = {
      {std::string("1 2 3 4\0;x\n", 11), ""},
      {std::string("1 2 3 4 5\0\n", 11), ""},
      {std::string(8, '\0') + "x 1 2 3\n", kInvalid},  // the piece after the NULs
      {std::string("1 2\0 3 4\n", 9), std::string(kInsufficient) + kInsufficient},
      {std::string("1 2 3 4\0 5 6 7 8\n", 17), ""},
      {std::string("\0\0\0\n0 0 0 1\n", 12), ""},
  };
  for (const FileCase& c : cases) expect_messages(c);
}

// Carriage returns that end no line leave the reading as it was (a file whose lines
// end in them alone is one line), and standard error says so once, at the first
// such line.
TEST(CheckInput, CarriageReturnsThatEndNoLineAreNoted) {
  const std::string kNote =
      " holds carriage returns that end no line (only line feeds do), so it is read as one "
      "line; for a file whose lines end in carriage returns alone, tr '\\r' '\\n' makes "
      "them line feeds\n";
  struct Case {
    std::string text;
    std::string errors;
  };
  const Case cases[] = {
      {"0 0 0 1\r\n1 0 0 1\r\n", ""},
      {"0 0 0 1\r1 0 0 1\r2 0 0 1\r", "zerb: note: line 1" + kNote},
      {"; a comment\n0 0 0 1\n1 0 0 1\r2 0 0 1\n\n3 0 0 1\r4 0 0 1\n",
       "zerb: note: line 3" + kNote},
      {"0 0 0 1\n1 0 0 1\r", ""},
  };
  for (const Case& c : cases) {
    for (const bool quiet : {true, false}) {
      RunSettings settings;
      RunReport report;
      settings.quiet = quiet;
      settings.input_name = "dots.zrb";
      std::string console_text, errors_text;
      {
        OutStream console(&console_text);
        OutStream errors(&errors_text);
        report.console = &console;
        report.errors = &errors;
        LineReader reader(c.text);
        const int64_t line_size = reader.measure_longest_line();
        EXPECT_NO_THROW(check_input_file(settings, report, reader, line_size)) << c.text;
      }
      EXPECT_EQ(errors_text, c.errors) << c.text;
      // The console is what it was: the same as without the note.
      EXPECT_EQ(console_text, check(c.text, quiet).console) << c.text;
    }
  }
}

TEST(CheckInput, ConsoleOfAFaultyFile) {
  const std::string text =
      "; a chain\n"
      "0 0 0 1\n"
      "1 2 3\n"
      "\n"
      "0 0 0 1x\n"
      "4 5 6 1\n"
      "; comment\n"
      "0 0 0 7\n"
      "8 8 8 1-";
  Checked r = check(text, false, "In Put.zrb");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, header("In Put.zrb") + label(1) + kInsufficient + label(2) + kInvalid +
                           label(3) + label(4) + kRepeated + label(5) +
                           "Misplaced minus sign in radius value\n" + label(6) + kWipe +
                           kFailed);
  Checked quiet = check(text, true);
  EXPECT_EQ(quiet.code, 1);
  EXPECT_EQ(quiet.console, std::string(kInsufficient) + kInvalid + kRepeated +
                               "Misplaced minus sign in radius value\n" + kFailed);
}

TEST(CheckInput, ConsoleOfACleanFile) {
  Checked r = check(";c\n1 2 3 4\n\n5 6 7 8\n", false);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, header("dots.zrb") + label(1) + label(2) + kWipe + kPassed);
  EXPECT_EQ(r.next_line, ";c\n");  // rewound for the generation pass

  Checked quiet = check(";c\n1 2 3 4\n\n5 6 7 8\n", true);
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.console, "");
  EXPECT_EQ(quiet.next_line, ";c\n");
}

TEST(CheckInput, ConsoleOfAFileWithoutDots) {
  for (const char* text : {"", "\n\n", "; only\n;comments"}) {
    Checked r = check(text, false);
    EXPECT_EQ(r.code, 0) << text;
    EXPECT_EQ(r.console, header("dots.zrb") + kWipe + kPassed) << text;
  }
}

// The label count does not wrap at 16 bits.
TEST(CheckInput, CountsManyDotLines) {
  std::string text;
  for (int i = 0; i < 70000; ++i) text += std::to_string(i) + " 0 0 1\n";
  text += "1 2 3\n";
  Checked r = check(text, false);
  EXPECT_EQ(r.code, 1);
  const std::string tail = label(70000) + kInsufficient + label(70001) + kWipe + kFailed;
  ASSERT_GT(r.console.size(), tail.size());
  EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
}

// Faulty input of every kind gets messages, never a crash, and is checked quickly.
TEST(CheckInput, HostileInput) {
  std::mt19937 rng(11);
  std::string binary(1 << 20, '\0');
  for (char& c : binary) c = static_cast<char>(rng());
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte += "1 2 3 " + std::string(1, char(i)) + "\n";
  const std::string long_line = "1 2 3 4" + std::string(10 << 20, ' ') + "\n";
  const std::string long_fault = "1 2 3 4" + std::string(10 << 20, '5') + "x\n";
  const std::string blank_lines(1000000, '\n');
  const std::string dot_lines = [] {
    std::string s;
    for (int i = 0; i < 200000; ++i) s += "1 2 " + std::to_string(i) + " 0.5\n";
    return s;
  }();
  struct Case {
    const std::string* text;
    int code;
  };
  const Case cases[] = {{&binary, 1},     {&every_byte, 1},  {&long_line, 0},
                        {&long_fault, 1}, {&blank_lines, 0}, {&dot_lines, 0}};
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    Checked r = check(*c.text, false);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.code, c.code) << c.text->size();
    // Linear time: a quadratic pass would take hours on these; the bound leaves room
    // for the sanitizers on a slow machine.
    EXPECT_LT(seconds, 5.0) << c.text->size();
  }
  // Every byte that is not a digit, white space, '-' or '.' is refused.
  Checked r = check(every_byte, true);
  size_t refused = 0;
  for (size_t at = r.console.find(kInvalid); at != std::string::npos;
       at = r.console.find(kInvalid, at + 1)) {
    ++refused;
  }
  EXPECT_EQ(refused, 256u - 10 - 6 - 2 - 1);  // digits, white space, '-', '.', NUL
}

// The pass keeps no memory of its own per line.
TEST(CheckInput, AllocatesNothingPerLine) {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += std::to_string(i) + " 0 0 1\n; comment\n\n" + std::to_string(i) + " 1 1 1x\n";
  }
  {
    OutStream console(null_target(), 1 << 16);
    RunSettings settings;
    RunReport report;
    report.console = &console;
    LineReader reader(text);
    const int64_t line_size = reader.measure_longest_line();
    const uint64_t before = testing::allocation_count();
    EXPECT_THROW(check_input_file(settings, report, reader, line_size), RunExit);
    EXPECT_EQ(testing::allocation_count(), before);
  }
}

TEST(CheckInput, ReadErrorIsNotTheEndOfTheFile) {
  testing::TempDir dir;
  const int fd = open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string out;
  {
    OutStream console(&out);
    RunSettings settings;
    RunReport report;
    report.console = &console;
    LineReader reader(fd);
    EXPECT_THROW(check_input_file(settings, report, reader, 100), InputReadError);
  }
  close(fd);
  EXPECT_EQ(out.find("passed"), std::string::npos);
}

}  // namespace
}  // namespace zerb

namespace zerb {
namespace {

// Both streams of a checking pass, read with pieces of more than `max_held` bytes
// in their short form.
struct Streams {
  std::string console;
  std::string errors;
};

Streams check_streams(const std::string& text, bool quiet, size_t max_held = SIZE_MAX,
                      const std::string& name = "dots.zrb", bool exponents = false) {
  Streams s;
  {
    OutStream console(&s.console);
    OutStream errors(&s.errors);
    RunSettings settings;
    RunReport report;
    settings.quiet = quiet;
    settings.exponents = exponents;
    settings.input_name = name;
    report.console = &console;
    report.errors = &errors;
    LineReader reader(text, max_held);
    reader.allow_exponent_form(exponents);
    const int64_t line_size = reader.measure_longest_line();
    try {
      check_input_file(settings, report, reader, line_size);
    } catch (const RunExit&) {
    }
  }
  return s;
}

// Every faulty line is shown where it stands in the file: every line counted,
// columns from the line's start, tabs kept so the caret stands under the fault.
TEST(CheckInputDiagnostics, EachCheckInCompilerForm) {
  struct Case {
    std::string text;
    std::string errors;
  };
  const std::string bom = "dots.zrb:1:1: error: the file begins with a UTF-8 byte order mark "
                          "(bytes EF BB BF), which a dot file may not hold; save the file "
                          "without it\n";
  const Case cases[] = {
      {"; head\n\n0 0 0 1\n1 2 3\n",
       "dots.zrb:4:6: error: 3 values; a dot line needs 4: X Y Z radius\n1 2 3\n     ^\n"},
      {"7\r\n", "dots.zrb:1:2: error: 1 value; a dot line needs 4: X Y Z radius\n7\n ^\n"},
      {"\t\t1 2 x 3\r\n",
       "dots.zrb:1:7: error: invalid character 'x'\n\t\t1 2 x 3\n\t\t    ^\n"},
      {"1 2 3 4\xc3\xa9\n", "dots.zrb:1:8: error: invalid character '\xc3\xa9' (U+00E9)\n"
                            "1 2 3 4\xc3\xa9\n       ^\n"},
      {"1 2 \x01 4\n", "dots.zrb:1:5: error: invalid byte 0x01\n1 2 \x01 4\n    ^\n"},
      {"\xef\xbb\xbf" "0 0 0 1\n", bom + "\xef\xbb\xbf" "0 0 0 1\n^\n"},
      {"0 0 0 1\n\xef\xbb\xbf" "1 0 0 1\n",
       "dots.zrb:2:1: error: invalid character '\xef\xbb\xbf' (U+FEFF)\n"
       "\xef\xbb\xbf" "1 0 0 1\n^\n"},
      {"1 1.2.3 0 1\n",
       "dots.zrb:1:6: error: the Y value '1.2.3' has two decimal points\n1 1.2.3 0 1\n     ^\n"},
      {"0 0 --5 1\n",
       "dots.zrb:1:6: error: the Z value '--5' has two minus signs\n0 0 --5 1\n     ^\n"},
      {"0 0 0 1-2\n",
       "dots.zrb:1:8: error: the radius value '1-2' has a minus sign after its first "
       "character\n0 0 0 1-2\n       ^\n"},
      {"; a\n 5 5 5 1\n;b\n\n;c\n  5 5 5 2\n",
       "dots.zrb:6:3: error: same X, Y and Z as line 2\n  5 5 5 2\n  ^\n"},
      {"1 " + std::string(90, '2') + " 3 4\n",
       "dots.zrb:1:83: error: the Y value is longer than 80 characters\n..." +
           std::string(70, '2') + " 3 4\n" + std::string(63, ' ') +
           "^\n"},
      {"1 2 3 " + std::string(200, '4') + "x\n",
       "dots.zrb:1:207: error: invalid character 'x'\n..." + std::string(60, '4') + "x\n" +
           std::string(63, ' ') + "^\n"},
      {"1 2 3 4 x" + std::string(200, ' ') + "\n",
       "dots.zrb:1:9: error: invalid character 'x'\n1 2 3 4 x" + std::string(111, ' ') +
           "...\n        ^\n"},
      // A NUL byte splits the line into pieces; the fault in the second is still
      // placed in the line.
      {std::string("1 1 1 1\0 z\n", 11),
       "dots.zrb:1:10: error: invalid character 'z'\n1 1 1 1  z\n         ^\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_streams(c.text, false).errors, c.errors) << c.text;
    // Quiet runs say the same; so does a read of the line in its short form.
    EXPECT_EQ(check_streams(c.text, true).errors, c.errors) << c.text;
    EXPECT_EQ(check_streams(c.text, false, 3).errors, c.errors) << c.text;
  }
  EXPECT_EQ(check_streams("0 0 0 1\n0 0 0 1 2 3\n", true, SIZE_MAX, "-").errors,
            "<stdin>:2:1: error: same X, Y and Z as line 1\n0 0 0 1 2 3\n^\n");
}

// Under --color rgb and value the colour values are required and checked by the
// rules of the first four; red, green and blue lie from 0 to 1, and the range of
// the colour values is measured.
TEST(CheckInputDiagnostics, ColorValues) {
  const auto run = [](ColorMode mode, const std::string& text, bool exponents = false,
                      size_t max_held = SIZE_MAX) {
    Streams s;
    CheckedFile checked;
    {
      OutStream console(&s.console);
      OutStream errors(&s.errors);
      RunSettings settings;
    RunReport report;
      settings.quiet = true;
      settings.input_name = "dots.zrb";
      settings.color = mode;
      settings.exponents = exponents;
      report.console = &console;
      report.errors = &errors;
      LineReader reader(text, max_held);
      apply_line_rules(reader, settings);
      try {
        checked = check_input_file(settings, report, reader, reader.measure_longest_line());
      } catch (const RunExit&) {
      }
    }
    return std::make_pair(s, checked);
  };
  const struct {
    ColorMode mode;
    std::string text;
    std::string console;  // empty: passes
    std::string errors;
  } cases[] = {
      {ColorMode::kRgb, "0 0 0 1 1 0.5 0\n1 0 0 1 0 0 1 8\n", "", ""},
      {ColorMode::kRgb, "0 0 0 1 1 0.5\n", kInsufficient,
       "dots.zrb:1:14: error: 6 values; a dot line needs 7 under --color rgb: X Y Z radius "
       "red green blue\n0 0 0 1 1 0.5\n             ^\n"},
      {ColorMode::kRgb, "0 0 0 1 1 1.2 0\n", "Colour value outside 0 to 1 on this line\n",
       "dots.zrb:1:11: error: green value 1.2 is outside 0 to 1\n0 0 0 1 1 1.2 0\n          ^\n"},
      {ColorMode::kRgb, "0 0 0 1 -0 0 -0.1\n", "Colour value outside 0 to 1 on this line\n",
       "dots.zrb:1:14: error: blue value -0.1 is outside 0 to 1\n0 0 0 1 -0 0 -0.1\n"
       "             ^\n"},
      {ColorMode::kRgb, "0 0 0 1 1..0 0 0\n", "Too many decimal characters in red value\n",
       "dots.zrb:1:11: error: the red value '1..0' has two decimal points\n0 0 0 1 1..0 0 0\n"
       "          ^\n"},
      {ColorMode::kValue, "0 0 0 1 -5\n1 0 0 1 7.5\n", "", ""},
      {ColorMode::kValue, "0 0 0 1\n", kInsufficient,
       "dots.zrb:1:8: error: 4 values; a dot line needs 5 under --color value: X Y Z radius "
       "colour\n0 0 0 1\n       ^\n"},
      {ColorMode::kValue, "0 0 0 1 5-\n", "Misplaced minus sign in colour value\n",
       "dots.zrb:1:10: error: the colour value '5-' has a minus sign after its first "
       "character\n0 0 0 1 5-\n         ^\n"},
      // The colour values come after the repeated-dot test, as the form checks do.
      {ColorMode::kRgb, "0 0 0 1 0 0 0\n0 0 0 1 2 0 0\n", kRepeated,
       "dots.zrb:2:1: error: same X, Y and Z as line 1\n0 0 0 1 2 0 0\n^\n"},
      {ColorMode::kChain, "0 0 0 1\n1 0 0 1 x\n", kInvalid,
       "dots.zrb:2:9: error: invalid character 'x'\n1 0 0 1 x\n        ^\n"},
  };
  for (const auto& c : cases) {
    const auto [streams, checked] = run(c.mode, c.text);
    EXPECT_EQ(streams.console, c.console.empty() ? "" : c.console + kFailed) << c.text;
    EXPECT_EQ(streams.errors, c.errors) << c.text;
    // Long lines read in their short form say the same.
    EXPECT_EQ(run(c.mode, c.text, false, 3).first.errors, c.errors) << c.text;
  }
  const auto [streams, checked] =
      run(ColorMode::kValue, "; v\n0 0 0 1 2.5\n\n1 0 0 1 -1e1\n2 0 0 1 7\n", true);
  EXPECT_EQ(streams.console, "");
  EXPECT_TRUE(checked.has_values);
  EXPECT_EQ(checked.low, -10);
  EXPECT_EQ(checked.high, 7);
  EXPECT_FALSE(run(ColorMode::kValue, "; no dots\n").second.has_values);
  EXPECT_FALSE(run(ColorMode::kRgb, "0 0 0 1 0.5 0.5 0.5\n").second.has_values);
}

// Without --exponents the first number in exponent form is refused as before, and
// a note says once how to read such numbers; with it, the new faults have their
// own words, read whole or in the short form.
TEST(CheckInputDiagnostics, ExponentForm) {
  const std::string numpy =
      "1.000000000000000000e+00 0 0 1\n0 2.5e-01 0 1\n1e5 1e5 1e5 1e5\n";
  EXPECT_EQ(check_streams(numpy, true).errors,
            "dots.zrb:1:21: error: invalid character 'e'\n"
            "1.000000000000000000e+00 0 0 1\n" + std::string(20, ' ') + "^\n"
            "zerb: note: numbers in exponent form (1.000000000000000000e+00) are not read; "
            "write plain decimals, or use --exponents\n"
            "dots.zrb:2:6: error: invalid character 'e'\n0 2.5e-01 0 1\n     ^\n"
            "dots.zrb:3:2: error: invalid character 'e'\n1e5 1e5 1e5 1e5\n ^\n");
  // Read in its short form, the value is still found whole in the file.
  for (const std::string& text : {numpy, std::string("+2.5E-01 1 1 1\n"),
                                  "1 1 1 1 " + std::string(200, '5') + "e5\n"}) {
    EXPECT_EQ(check_streams(text, true, 2).errors, check_streams(text, true).errors) << text;
  }
  // No note for a character that starts no number in exponent form.
  EXPECT_EQ(check_streams("0 0 0 1 e\n", true).errors,
            "dots.zrb:1:9: error: invalid character 'e'\n0 0 0 1 e\n        ^\n");
  const std::string blanks(3000, ' ');
  const struct {
    std::string text;
    std::string errors;
  } cases[] = {
      {"0 1e5e 0 1\n", "dots.zrb:1:3: error: the Y value '1e5e' is not a number (such as 12, "
                       "-0.5, 1.5e-3 or +2E4)\n0 1e5e 0 1\n  ^\n"},
      {"0 0 0 -1e999\n", "dots.zrb:1:7: error: the radius value '-1e999' is too large (at "
                         "most 1e80, as in plain form)\n0 0 0 -1e999\n      ^\n"},
      {"0 0 0 1" + blanks + "2e+5 x\n",
       "dots.zrb:1:3013: error: invalid character 'x'\n..." + std::string(55, ' ') + "2e+5 x\n" +
           std::string(63, ' ') + "^\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_streams(c.text, true, SIZE_MAX, "dots.zrb", true).errors, c.errors)
        << c.text;
    EXPECT_EQ(check_streams(c.text, true, 100, "dots.zrb", true).errors, c.errors) << c.text;
  }
}

// A line longer than the reader holds is read in its short form; both streams say
// what they say of the line read whole.
TEST(CheckInputDiagnostics, ShortFormsCheckAsTheWholeLine) {
  const std::string many(5000, '5');
  const std::string blanks(3000, ' ');
  const std::string texts[] = {
      "0 0 0 1\n" + blanks + "1" + blanks + "2\t\t3" + blanks + "4" + blanks + "\n",
      blanks + "1 2 3\n",
      blanks + "; comment " + many + "\n0 0 0 1\n",
      blanks + "\n\n" + blanks + "0 0 0 1\n0 0 0 1\n",
      "0 0 0 1\n;\n0 0 0" + blanks + "1\n",
      "1 2 3 " + many + "\n",
      "1 2 3 4 " + many + " 6 7\n",
      "1 2 3 4 " + many + " x\n",
      "1 2 " + many + "x 4\n",
      "1.2.3" + blanks + "0 0 1\n",
      "1 2 3 4" + blanks + "\xc3\xa9\n",
      std::string("1 2 3 4\0", 8) + many + "\n1 2 3\n",
      blanks + "1 2 3 4",
  };
  for (const std::string& text : texts) {
    for (bool quiet : {false, true}) {
      const Streams whole = check_streams(text, quiet);
      for (size_t held : {size_t{1}, size_t{100}, size_t{4000}}) {
        const Streams cut = check_streams(text, quiet, held);
        EXPECT_EQ(cut.console, whole.console) << text.substr(0, 40) << " " << held;
        EXPECT_EQ(cut.errors, whole.errors) << text.substr(0, 40) << " " << held;
      }
      // The new stream leaves the console as it was.
      EXPECT_EQ(whole.console, check(text, quiet).console);
    }
  }
}

}  // namespace
}  // namespace zerb
