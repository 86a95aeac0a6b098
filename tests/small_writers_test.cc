// Tests of the small scene writers and the connect progress line.
#include "writers/small_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_util.h"

namespace zerb {
namespace {

using testing::text_of;

// Runs the small writers into strings and compares what they write, byte for byte, with literal
// text. The tables pair a name and a call with the expected output, and one loop per table does
// the checking, so a new case is a new row. The last test has no literal text. It builds the
// expected string from the plain writers and compares it with what the stateful StepProgress and
// LineLabel write for the same numbers.
struct WriterCase {
  const char* name;
  std::function<void(OutStream&)> write;
  const char* text;
};

TEST(SmallWriters, Table) {
  // Rows cover rounding as well as layout. 123.456 at precision 2 gives 123.46, and trailing zeros
  // are dropped, so 0.5 stays 0.5 at precision 6. The double nearest 0.95 lies just below it, so
  // one decimal gives 0.9, while 0.05 lies just above and gives 0.1. 2.25 is an exact tie and goes
  // to the even digit, 2.2.
  const WriterCase cases[] = {
      {"vector_plain", [](OutStream& o) { write_vector_plain(o, 6, 0.5, -0.0, 2); },
       "0.5 -0 2"},
      {"vector", [](OutStream& o) { write_vector(o, 6, 1, 2.5, -3); }, "< 1 2.5 -3 >"},
      {"scalar", [](OutStream& o) { write_scalar(o, 6, 1.0 / 3.0); }, "0.333333"},
      {"scalar at precision 2", [](OutStream& o) { write_scalar(o, 2, 123.456); },
       "123.46"},
      {"translate", [](OutStream& o) { write_translate(o, 6, 2, 0, 0); },
       "translate < 2 0 0 >\n"},
      {"scale", [](OutStream& o) { write_scale(o, 6, 1, 1, 1); }, "scale     < 1 1 1 >\n"},
      {"one value between fixed text",
       [](OutStream& o) { write_value_line(o, "rotate    < 0 ", 6, -45.5, " 0 >\n"); },
       "rotate    < 0 -45.5 0 >\n"},
      // Tiny negative residues of a turn keep their sign, as every number does.
      {"one value, a residue",
       [](OutStream& o) { write_value_line(o, "rotate    < 0 0 ", 6, -1e-9, " >\n"); },
       "rotate    < 0 0 -0 >\n"},
      {"transform at precision 1", [](OutStream& o) { write_scale(o, 1, 0.95, 0.05, 2); },
       "scale     < 0.9 0.1 2 >\n"},
      // Values copied from the one before them only when alike to the bit.
      {"equal values", [](OutStream& o) { write_scale(o, 6, 0.25, 0.25, 0.25); },
       "scale     < 0.25 0.25 0.25 >\n"},
      {"zeros of both signs", [](OutStream& o) { write_scale(o, 6, 0.0, -0.0, -0.0); },
       "scale     < 0 -0 -0 >\n"},
      {"a place kept, then another sign, then another precision",
       [](OutStream& o) {
         // Shared by the four calls below, so a later call can meet text kept from an earlier one.
         // A fresh PlaceText for each call would leave the reuse untested.
         PlaceText last;
         write_translate(o, 6, 0.0, 1.5, 2, last);
         write_translate(o, 6, 0.0, 1.5, 2, last);
         // 0.0 == -0.0 is true in C++, so a check by value would reuse the kept "0" here and lose
         // the sign.
         write_translate(o, 6, -0.0, 1.5, 2, last);
         // The numbers are those of the call before and just the precision differs. Text kept from
         // precision 6 would give 1.5 where 2 is due.
         write_translate(o, 0, -0.0, 1.5, 2, last);
       },
       "translate < 0 1.5 2 >\ntranslate < 0 1.5 2 >\ntranslate < -0 1.5 2 >\n"
       "translate < -0 2 2 >\n"},
      {"sphere", [](OutStream& o) { write_sphere(o, 6, 1, 2.5, -3, 0.5); },
       "sphere { < 1 2.5 -3 > 0.5 }\n"},
      {"one value at precision 1",
       [](OutStream& o) { write_value_line(o, "plane { < 1 0 0 > ", 1, 2.25, " }\n"); },
       "plane { < 1 0 0 > 2.2 }\n"},
      {"box", [](OutStream& o) { write_box(o, 6, -1, -2, -3, 1, 2, 3); },
       "box { < -1 -2 -3 > < 1 2 3 > }"},
      {"indent_9", [](OutStream& o) { write_indent_9(o); }, "         "},
      {"indent_12", [](OutStream& o) { write_indent_12(o); }, "            "},
      {"pre_texture_transforms at 6",
       [](OutStream& o) { write_pre_texture_transforms(o, 6); },
       "      translate < transx1 transy1 transz1 >\n"
       "      scale     < scalex1 scaley1 scalez1 >\n"
       "      translate < transx2 transy2 transz2 >\n"},
  };
  for (const WriterCase& c : cases) {
    EXPECT_EQ(text_of(c.write), c.text) << c.name;
  }
}

// The transform keywords are padded so the opening bracket stands in one column.
TEST(SmallWriters, TransformBracketsLineUp) {
  const std::string t = text_of([](OutStream& o) { write_translate(o, 6, 1, 2, 3); });
  const std::string s = text_of([](OutStream& o) { write_scale(o, 6, 1, 2, 3); });
  // find counts from 0: "translate " is ten characters, and "scale" with its five blanks is ten as
  // well.
  EXPECT_EQ(t.find('<'), 10u);
  EXPECT_EQ(s.find('<'), 10u);
}

struct TextureCase {
  const char* name;
  // A plain function pointer is enough because the three writers share one signature. The bool
  // asks for the transform lines and the string_view is the texture name.
  void (*write)(OutStream&, bool, std::string_view);
  bool pre_texture_transforms;
  // A std::string, unlike the text in WriterCase, because the expected texts are joined from
  // pieces at run time.
  std::string text;
};

TEST(SmallWriters, TextureTails) {
  // The digits in the names are indents: nine blanks here, six in t6. The 9_6 writer mixes them,
  // with its transforms at nine and its texture at six.
  const std::string t9 =
      "         translate < transx1 transy1 transz1 >\n"
      "         scale     < scalex1 scaley1 scalez1 >\n"
      "         translate < transx2 transy2 transz2 >\n";
  const std::string t6 =
      "      translate < transx1 transy1 transz1 >\n"
      "      scale     < scalex1 scaley1 scalez1 >\n"
      "      translate < transx2 transy2 transz2 >\n";
  const std::string tex9 = "         texture { Gold }\n";
  const std::string tex6 = "      texture { Gold }\n";
  // Expected from write_texture_and_close alone; the other two leave the object open.
  const std::string close = "      }\n";
  const TextureCase cases[] = {
      {"and_close", write_texture_and_close, false, tex9 + close},
      {"and_close, transforms", write_texture_and_close, true, t9 + tex9 + close},
      {"6", write_texture_6, false, tex6},
      {"6, transforms", write_texture_6, true, t6 + tex6},
      {"9_6", write_texture_9_6, false, tex6},
      {"9_6, transforms", write_texture_9_6, true, t9 + tex6},
  };
  for (const TextureCase& c : cases) {
    EXPECT_EQ(text_of([&](OutStream& o) { c.write(o, c.pre_texture_transforms, "Gold"); }),
              c.text)
        << c.name;
  }
}

TEST(SmallWriters, ConnectProgress) {
  // The argument is the first dot and the second is one more. The line starts with a carriage
  // return and has no newline, so on a console the next one overwrites it.
  EXPECT_EQ(text_of([](OutStream& o) { print_connect_progress(o, 41); }),
            "\r     Connecting dot 41 to dot 42");
  // Counters are 64-bit and never wrap.
  EXPECT_EQ(text_of([](OutStream& o) { print_connect_progress(o, 40000); }),
            "\r     Connecting dot 40000 to dot 40001");
}

// The counted-up line must read as the plain writer's line and its wipe, across
// every change of length and after any jump.
TEST(SmallWriters, CountedConsoleLinesMatchThePlainOnes) {
  // The runs cross 9 to 10, 99 to 100 and 999 to 1000, jump from 20 to 108, repeat 5, step back
  // from 7 to 3, and lose the minus sign between -1 and 0. The last goes from 18 digits to 19,
  // still within int64_t.
  const std::vector<std::vector<int64_t>> runs = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      {97, 98, 99, 100, 101},
      {998, 999, 1000, 1001},
      {18, 19, 20, 108, 109, 110, 111},
      {5, 5, 7, 3, 4},
      {-3, -2, -1, 0, 1, 2},
      {999999999999999997, 999999999999999998, 999999999999999999, 1000000000000000000},
  };
  for (const auto& run : runs) {
    std::string expected, got, expected_labels, got_labels;
    {
      OutStream plain(&expected), counted(&got);
      OutStream plain_labels(&expected_labels), counted_labels(&got_labels);
      // Made once per run and kept through it, since what they carry from one number to the next
      // is what is being tested. Each run starts with new ones.
      StepProgress progress;
      LineLabel label;
      for (int64_t n : run) {
        print_connect_progress(plain, n);
        // The plain side needs three steps, the line, a return and 36 blanks, for what a single
        // StepProgress::print must write.
        plain.put('\r');
        plain.blanks(36);
        progress.print(counted, n);
        plain_labels.write("\r   * Line ");
        plain_labels.integer(n);
        plain_labels.write(": ");
        label.print(counted_labels, n);
      }
    }
    EXPECT_EQ(got, expected) << "run from " << run.front();
    EXPECT_EQ(got_labels, expected_labels) << "run from " << run.front();
  }
}

}  // namespace
}  // namespace zerb
