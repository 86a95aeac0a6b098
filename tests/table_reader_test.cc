// Whole runs over tables of numbers: numpy's and pandas' forms, a TSV in another
// order and a chain column give the dot file's scene and console in every format;
// each fault names its line and column and writes no scene; memory stays bounded.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "format_rows_util.h"
#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::run_zerb_stdio;
using testing::StdioRun;
using testing::TempDir;
using testing::write_file;

// What one run left behind: its exit code, both output streams and the scene file. The tests
// compare two of these, one from a dot file and one from a table, or hold one against fixed text.
struct Converted {
  int code = -1;
  std::string console;
  std::string errors;
  std::string scene;
  // Kept apart from the scene's text because scene is "" both when no file was written and when an
  // empty one was; the fault tests need to tell these apart.
  bool scene_written = false;
};

// A run over `input` as the file `name`, its scene "scene" beside it.
Converted convert(const std::string& input, std::vector<std::string> args,
                  const std::string& name = "in") {
  // A new directory for each call, so a scene found afterwards can only come from this run and not
  // from an earlier one.
  TempDir dir;
  write_file(dir.file(name), input);
  // The bare name is passed, not a full path, so it resolves only because run.dir is the directory
  // the input was written to. Diagnostics quote it as given, which is why the fault test can
  // expect "t.txt:" at the front.
  args.insert(args.end(), {"-i", name, "-o", "scene"});
  StdioRun run;
  run.args = args;
  run.dir = dir.path();
  const auto r = run_zerb_stdio(run);
  Converted c{r.exit_code, r.out, r.err, "", testing::file_exists(dir.file("scene"))};
  if (c.scene_written) c.scene = read_file(dir.file("scene"));
  return c;
}

// The dots as the dot file spells them; a value that takes 17 digits, one of
// exponent size, a radius of 0, a step back over a dot.
const char* const kDots[][4] = {
    {"0", "0", "0", "1"},         {"2", "0", "0", "0.5"},
    {"4", "1", "0.30000000000000004", "0.5"}, {"5", "3", "1", "0"},
    {"3", "3", "2", "0.8"},       {"1.5", "-1", "2.5", "0.0000001"},
    {"4", "1", "0", "0.2"},
};
// Taken from the array, so a dot added to kDots enters every table by itself. The places where a
// chain breaks do not follow: starts_chain and the letters of the chain column name dots by index
// and must be changed together by hand.
constexpr size_t kDotCount = std::size(kDots);
// Where the chain column changes: before these dots.
bool starts_chain(size_t i) { return i == 3 || i == 5; }

// The nearest double to the text. savetxt and python_repr both write enough digits to read back as
// that same double, so a table spelled differently from the dot file can still give an identical
// scene.
double number(const char* text) { return std::strtod(text, nullptr); }

// numpy.savetxt's default format, "%.18e".
std::string savetxt(double v) {
  // The longest result is 26 characters: a sign, one digit, the point, 18 digits and an exponent
  // such as e-308.
  char text[40];
  std::snprintf(text, sizeof text, "%.18e", v);
  return text;
}

// Python's repr of a float, as pandas writes it: the shortest form (whose exponent
// has two digits at least, as C's), ".0" on a whole number.
std::string python_repr(double v) {
  // Two characters are held back from to_chars so that ".0" always fits. to_chars writes no
  // terminating zero, so the string is built from the range up to end.
  char text[40];
  char* end = std::to_chars(text, text + sizeof text - 2, v).ptr;
  // A text with a point or an exponent is left alone: 2 gives "2" and becomes "2.0", while
  // 0.0000001 gives "1e-07" and stays so, though it has no point.
  if (std::string_view(text, end - text).find_first_of(".e") == std::string_view::npos) {
    *end++ = '.';
    *end++ = '0';
  }
  return std::string(text, end);
}

// The table of the dots: a header line (or none), then each dot's row from `row`,
// with a blank line or a chain change where the dot file breaks when asked.
template <class Row>
std::string table_of(const std::string& header, Row row) {
  // The header goes in as it stands and must bring its own line end, and so must each row; ""
  // gives a table without a header.
  std::string text = header;
  for (size_t i = 0; i < kDotCount; ++i) text += row(i);
  return text;
}

// Puts the separator between fields only and ends the row with a bare "\n": "1" and "2" by ","
// give "1,2\n". Rows that need CRLF are therefore put together by hand.
std::string joined(const std::vector<std::string>& fields, const std::string& by) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) s += (i > 0 ? by : "") + fields[i];
  return s + "\n";
}

std::vector<std::string> savetxt_row(size_t i) {
  std::vector<std::string> f;
  for (const char* v : kDots[i]) f.push_back(savetxt(number(v)));
  return f;
}

// The reference input that each table form is held against, with the dots in their kDots spelling.
// With breaks set, the seven dots fall into chains of 3, 2 and 2.
std::string dot_file(bool breaks) {
  std::string text;
  for (size_t i = 0; i < kDotCount; ++i) {
    // The same test places the blank lines of the "blank lines" table, so the two inputs break at
    // the same dots.
    if (breaks && starts_chain(i)) text += "\n";
    text += std::string(kDots[i][0]) + " " + kDots[i][1] + " " + kDots[i][2] + " " +
            kDots[i][3] + "\n";
  }
  return text;
}

// One spelling of the kDots values as a table, with what is needed to read it. breaks must match
// the table's own chain changes, or the dot file it is compared with would describe other chains.
struct TableForm {
  const char* name;
  std::string table;
  std::vector<std::string> args = {};  // beside --table
  bool breaks = false;            // the dot file breaks its chain as starts_chain says
};

// Each form holds the same seven dots in the same order; only the spelling, separators, column
// order and header differ. A new form must keep to that, since its scene has to equal the dot
// file's exactly.
std::vector<TableForm> table_forms() {
  const auto plain = [](size_t i) { return joined(savetxt_row(i), " "); };
  return {
      {.name = "savetxt", .table = table_of("", plain)},
      {.name = "savetxt with header", .table = table_of("# x y z r\n", plain)},
      {.name = "savetxt delimiter=','",
       .table = table_of("", [](size_t i) { return joined(savetxt_row(i), ","); })},
      {.name = "to_csv",
       .table = table_of(",x,y,z,r\n",
                         [](size_t i) {
                           // The row's index comes first, under an empty name in the header, and
                           // must not be taken for x. Row 1 reads "1,2.0,0.0,0.0,0.5".
                           std::vector<std::string> f = {std::to_string(i)};
                           for (const char* v : kDots[i]) f.push_back(python_repr(number(v)));
                           return joined(f, ",");
                         })},
      {.name = "to_csv of a frame without names",
       .table = table_of(",0,1,2,3\n",
                         [](size_t i) {
                           // The header here names columns only by number, so the four after the
                           // index must be taken by position as x, y, z and radius.
                           std::vector<std::string> f = {std::to_string(i)};
                           for (const char* v : kDots[i]) f.push_back(python_repr(number(v)));
                           return joined(f, ",");
                         })},
      {.name = "tsv in another order, of diameters, CRLF",
       .table = table_of("Z\tDiameter\tlabel\tX\tY\r\n",
                         [](size_t i) {
                           // Doubling a double is exact here and so is halving it again, so the
                           // radius comes back bit for bit: 0.8 is written as 1.6, and a radius of
                           // 0 as 0.0.
                           const std::string d = python_repr(2 * number(kDots[i][3]));
                           return kDots[i][2] + ("\t" + d) + "\tp\t" + kDots[i][0] + "\t" +
                                  kDots[i][1] + "\r\n";
                         })},
      {.name = "--columns",
       .table = table_of("",
                         [](size_t i) {
                           // The leading 7 belongs to no dot and is dropped by the "-" in
                           // --columns. Dot 1 becomes "7 0.5 2 0 0", the radius ahead of x, y and
                           // z.
                           return std::string("7 ") + kDots[i][3] + " " + kDots[i][0] + " " +
                                  kDots[i][1] + " " + kDots[i][2] + "\n";
                         }),
       .args = {"--columns", "-,r,x,y,z"}},
      {.name = "chain column",
       .table = table_of("x,y,z,radius,chain\n",
                         [](size_t i) {
                           std::vector<std::string> f(kDots[i], kDots[i] + 4);
                           // The letter A returns for dots 5 and 6 after B. It must open a third
                           // chain there and not rejoin the first, because a chain ends where the
                           // value changes from one row to the next.
                           f.push_back(i < 3 ? "A" : i < 5 ? "B" : "A");
                           return joined(f, ",");
                         }),
       .breaks = true},
      {.name = "blank lines",
       .table = table_of("",
                         [](size_t i) {
                           std::string row = joined(savetxt_row(i), " ");
                           // The newline goes in front of the row, giving an empty line before
                           // dots 3 and 5.
                           if (starts_chain(i)) row.insert(row.begin(), '\n');
                           return row;
                         }),
       .breaks = true},
  };
}

TEST(TableScene, NumpyAndPandasFormsGiveTheDotFilesSceneInEveryFormat) {
  // One argument list for each output format: "/pr2" and then one from each of the shared format
  // rows, so a format added there is tested here too.
  std::vector<std::vector<std::string>> formats = {{"/pr2"}};
  for (const FormatRow& row : format_rows()) formats.push_back(testing::format_args(row));
  const std::vector<std::vector<std::string>> option_sets = {{}, {"/m", "/b"}};
  for (const TableForm& form : table_forms()) {
    for (const auto& format : formats) {
      for (const auto& options : option_sets) {
        std::vector<std::string> args = format;
        args.insert(args.end(), options.begin(), options.end());
        std::string shown = form.name;
        for (const std::string& a : args) shown += " " + a;
        // Run before "--table" is added, so both runs get the same options apart from the table's
        // own. Both inputs are named "in", so text that quotes the name cannot differ either.
        const Converted from_dots = convert(dot_file(form.breaks), args);
        args.push_back("--table");
        args.insert(args.end(), form.args.begin(), form.args.end());
        const Converted from_table = convert(form.table, args);
        // Both exit codes are checked first, since two failed runs could agree on an empty scene
        // and pass the comparison.
        ASSERT_EQ(from_dots.code, 0) << shown << from_dots.console;
        ASSERT_EQ(from_table.code, 0) << shown << from_table.console << from_table.errors;
        EXPECT_EQ(from_table.scene, from_dots.scene) << shown;
        EXPECT_EQ(from_table.console, from_dots.console) << shown;
        EXPECT_EQ(from_table.errors, from_dots.errors) << shown;
      }
    }
  }
}

TEST(TableScene, ColourColumnsGiveTheDotFilesColours) {
  struct Case {
    const char* name;
    // The same spheres and colours spelled twice, the dots read plainly and the table read with
    // --table added.
    std::string dots, table;
    std::vector<std::string> args;
  };
  // In the rgb case the header mixes upper and lower case, and the row "0.5 1 0 0 0 1 0" stands
  // for the dot "0 0 0 1 1 0 0.5". In the chain case a diameter of 2 gives radius 1, and the step
  // from 7 to 8 stands for the dot file's blank line.
  const Case cases[] = {
      {.name = "value",
       .dots = "0 0 0 1 5\n2 0 0 1 -3\n3 1 0 1 2.5\n",
       .table = "x,y,z,r,value\n0,0,0,1,5e0\n2,0,0,1,-3\n3,1,0,1,2.5\n",
       .args = {"--pov37", "--color", "value"}},
      {.name = "value without header",
       .dots = "0 0 0 1 5\n2 0 0 1 -3\n3 1 0 1 2.5\n",
       .table = "0 0 0 1 5\n2 0 0 1 -3\n3 1 0 1 2.5\n",
       .args = {"--pov37", "--color", "value", "--colormap", "magma"}},
      {.name = "rgb named in any order",
       .dots = "0 0 0 1 1 0 0.5\n2 0 0 1 0 0.25 1\n",
       .table = "blue RED x y z r Green\n0.5 1 0 0 0 1 0\n1 0 2 0 0 1 0.25\n",
       .args = {"--color", "rgb"}},
      {.name = "chain colours",
       .dots = "0 0 0 1\n2 0 0 1\n\n4 0 0 1\n6 0 0 1\n",
       .table = "x y z d chain\n0 0 0 2 7\n2 0 0 2 7\n4 0 0 2 8\n6 0 0 2 8\n",
       .args = {"--glb", "--color", "chain"}},
  };
  for (const Case& c : cases) {
    const Converted from_dots = convert(c.dots, c.args);
    std::vector<std::string> args = c.args;
    args.push_back("--table");
    const Converted from_table = convert(c.table, args);
    ASSERT_EQ(from_dots.code, 0) << c.name << from_dots.console;
    ASSERT_EQ(from_table.code, 0) << c.name << from_table.console << from_table.errors;
    EXPECT_EQ(from_table.scene, from_dots.scene) << c.name;
  }
}

TEST(TableScene, EndingsChooseTheTableAndSaySo) {
  const std::string dots = "0 0 0 1\n2 0 0 1\n";
  const Converted from_dots = convert(dots, {"/qt"});
  // No --table is given: the ending alone selects the table reader, in either letter case. The
  // text has commas under both names, so ".TSV" does not force tabs as the separator.
  for (const char* name : {"a.csv", "b.TSV"}) {
    const Converted c = convert("x,y,z,r\n0,0,0,1\n2,0,0,1\n", {"/qt"}, name);
    EXPECT_EQ(c.code, 0) << name << c.errors;
    EXPECT_EQ(c.scene, from_dots.scene) << name;
    // substr(1) drops the one-letter stem, leaving ".csv" or ".TSV" as it was typed; names added
    // to the list need a stem of one letter as well.
    EXPECT_EQ(c.errors, "zerb: note: the input name '" + std::string(name) + "' ends in " +
                            std::string(name).substr(1) + ": it is read as with --table\n");
  }
}

TEST(TableFaults, EachNamesItsLineAndColumnAndWritesNoScene) {
  struct Case {
    // A std::string because one case holds a zero byte. Its length is given as 17, 8 bytes for the
    // first line and 9 for the second; without it the text would stop at the zero.
    std::string table;
    std::vector<std::string> args;
    const char* console;     // the fault's console line
    const char* diagnostic;  // "LINE:COLUMN: error: TEXT"
  };
  // Lines and columns count from 1, and blank and header lines count too. A missing value is
  // placed just past the row's end, so "5 6 7" gives column 6; an empty field is placed where its
  // text would begin. The 81 ones are also above 1e80, so the length fault must win over the size
  // fault. "3" and "3.0" count as the same z, since positions are compared by value.
  const Case cases[] = {
      {"# x y z r\n1 2 3 4\n1 nan 3 4\n", {}, "Invalid number in Y value",
       "3:3: error: the y value 'nan' is not a finite number"},
      {"1,2,3,4\n1,2,-inf,4\n", {}, "Invalid number in Z value",
       "2:5: error: the z value '-inf' is not a finite number"},
      {"1 2 3 4\n\n5 6 7\n", {}, "Insufficient number of values on this line",
       "3:6: error: the row has 3 columns, and the radius value is in column 4"},
      {",x,y,z,r\n0,1,2,3,4\n1,1,2,three,4\n", {}, "Invalid number in Z value",
       "3:7: error: the z value 'three' is not a number (such as 12, -0.5 or 1.5e-3)"},
      {"x,y,z,r\n1,,3,4\n", {}, "Invalid number in Y value",
       "2:3: error: the y column is empty on this row"},
      {"x\ty\tz\tr\n1\t2\t3\t4\n1\t\t3\t4\n", {}, "Invalid number in Y value",
       "3:3: error: the y column is empty on this row"},
      {"1 2 3 4\n1 2 3 2e80\n", {}, "Number too large in radius value",
       "2:7: error: the radius value '2e80' is too large (at most 1e80, as in a dot file)"},
      {"1 2 3 4\n1 2 3 " + std::string(81, '1') + "\n", {},
       "Value longer than 80 characters on this line",
       "2:7: error: the radius value is longer than 80 characters"},
      {"1 2 3 4\n1 2 3.0 5\n", {}, "X, Y, and Z coordinates are the same as the previous line's",
       "2:1: error: same x, y and z as line 1"},
      {"# x y z\n1 2 3 4\n", {}, "Invalid column names on this line",
       "1:3: error: the header names no radius column (r, radius, d or diameter); name it, or "
       "give --columns"},
      {"x,y,z,r,diameter\n1,2,3,4,5\n", {}, "Invalid column names on this line",
       "1:9: error: columns 4 and 5 both name the radius; a table gives each once"},
      {"id,px,py,pz\n1,2,3,4\n", {}, "Invalid column names on this line",
       "1:1: error: the header names no x column; name it, or give --columns"},
      {"x y z r\n1 2 3 4\n", {"--color", "value"}, "Invalid column names on this line",
       "1:1: error: the header names no value column, which --color value reads; name it, or "
       "give --columns"},
      {"1 2 3 4 0 0.5 1.5\n", {"--color", "rgb"}, "Colour value outside 0 to 1 on this line",
       "1:15: error: blue value 1.5 is outside 0 to 1"},
      {std::string("1 2 3 4\n1 2\0 3 4\n", 17), {}, "Invalid character(s) found on this line",
       "2:4: error: invalid byte 0x00"},
      {"1 2 3 4\n1 2 3 4" + std::string(size_t{1} << 20, ' ') + "5\n", {},
       "Line longer than 1 MiB",
       "2:1: error: the line is longer than 1 MiB, more than any row of numbers needs"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"/qt", "--table"});
    const Converted r = convert(c.table, args, "t.txt");
    EXPECT_EQ(r.code, 1) << c.diagnostic;
    EXPECT_FALSE(r.scene_written) << c.diagnostic;
    // The console must match in full, so one more line printed there fails the test.
    EXPECT_EQ(r.console, std::string(c.console) +
                             "\n\n     Input file has errors.\n     Please correct them.\n"
                             "     Program aborted.\n")
        << c.diagnostic;
    // Only the first line of the error stream is held to the expected text; lines after it are
    // left open.
    EXPECT_EQ(r.errors.substr(0, r.errors.find('\n')), "t.txt:" + std::string(c.diagnostic));
  }
}

TEST(TableFaults, AMegabyteOfNoiseIsRefused) {
  // A fixed seed makes the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::string noise(1 << 20, '\0');
  // The cast keeps the low 8 bits of each 32-bit number, so zero bytes, line ends and bytes above
  // 127 can all occur.
  for (char& c : noise) c = static_cast<char>(random());
  const Converted r = convert(noise, {"/qt", "--table"});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.scene_written);
  // Which fault the noise meets first is not fixed here, only that the run ends in an orderly
  // abort.
  EXPECT_TRUE(r.console.ends_with("\n     Program aborted.\n")) << r.console;
}

TEST(TableFaults, OptionsThatCannotReadTheTableAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The input is named "in", so --columns without --table has no ending to fall back on and is
  // refused. In "x,y,z,r,d" the d counts as given before, because r and d both name the radius.
  const Case cases[] = {
      {{"--table", "--swc"}, "ZERB ERR: --table cannot be combined with --swc\n"},
      {{"--columns", "x,y,z,r"},
       "ZERB ERR: --columns needs --table (or an input named .csv or .tsv)\n"},
      {{"--table", "--columns", "x,y,z,r", "--color", "value"},
       "ZERB ERR: --color value needs a value column in --columns\n"},
      {{"--table", "--columns", "x,y,z,r,red,green", "--color", "rgb"},
       "ZERB ERR: --color rgb needs red, green and blue columns in --columns\n"},
      {{"--table", "--columns", "x,y,z,rad"},
       "ZERB ERR: Invalid --columns: 'x,y,z,rad'; use names from x y z r radius d diameter "
       "value red green blue chain, split by commas, '-' for a column left out ('rad' names "
       "no column)\n"},
      {{"--table", "--columns", "x,y,z,r,d"},
       "ZERB ERR: Invalid --columns: 'x,y,z,r,d'; use names from x y z r radius d diameter "
       "value red green blue chain, split by commas, '-' for a column left out ('d' names a "
       "column given before)\n"},
      {{"--table", "--columns", "x,y,r"},
       "ZERB ERR: Invalid --columns: 'x,y,r'; use names from x y z r radius d diameter value "
       "red green blue chain, split by commas, '-' for a column left out (the list names no z "
       "column)\n"},
  };
  for (const Case& c : cases) {
    // This row is a valid table by itself, so the refusal comes from the options and not from the
    // input.
    const Converted r = convert("1 2 3 4\n", c.args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_FALSE(r.scene_written) << c.message;
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
  }
}

// A table far larger than the memory of the run is read as it streams by.
TEST(TableMemory, HalfAMillionRowsStayWithinTheDotFilesMemory) {
  TempDir dir;
  std::string table = ",x,y,z,r\n";
  for (int i = 0; i < 500000; ++i) {
    // Row 1002 reads "1002,2.25,1.5,-1.125,0.5". The pair i % 1000 and i / 1000 differs for each
    // i, so no row repeats the position before it, which would be refused as a fault.
    table += std::to_string(i) + "," + std::to_string(i % 1000) + ".25," +
             std::to_string(i / 1000) + ".5,-" + std::to_string(i % 7) + ".125,0.5\n";
  }
  write_file(dir.file("big.csv"), table);
  // The smaller table measures what the program needs by itself, so the limit does not depend on
  // the platform's base memory.
  write_file(dir.file("tiny.csv"), "x,y,z,r\n0,0,0,1\n1,0,0,1\n");
  const auto run = [&](const char* name) {
    StdioRun how;
    how.dir = dir.path();
    how.args = {"/qt", "/bo", "-i", name, "-o", "scene.pov"};
    return run_zerb_stdio(how);
  };
  const auto small = run("tiny.csv");
  const auto big = run("big.csv");
  // Both runs must succeed before their peaks are compared, as a run that stopped early could show
  // a low one. The margin of 8 * 1024 kB is about half of what 500000 rows of four 8-byte values
  // take, so holding the rows would go over it.
  ASSERT_EQ(small.exit_code, 0) << small.err;
  ASSERT_EQ(big.exit_code, 0) << big.err;
  // The rows alone, held, would take 16 MB.
  EXPECT_LT(big.peak_kb, small.peak_kb + 8 * 1024);
}

}  // namespace
}  // namespace zerb
