// Tests of the command line: the option table, values, repeats, conflicts, defaults.
#include "run/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/report.h"
#include "formats/format_table.h"
#include "run/usage.h"
#include "solid/solid_sink.h"

namespace zerb {
namespace {

// What one parse did: the exit code it ended with (-1 when it returned), its
// console text, and the settings when it returned.
struct Parsed {
  // The tests expect 0 or 1 as exit codes, so -1 can stand for a parse that returned. A test
  // should check it before the settings, since after an exit those are still the defaults.
  int code = -1;
  std::string console;
  // Assigned only when parse_options returns. After a RunExit the assignment never happens, so
  // this holds a default-constructed RunSettings, not the options read up to the fault.
  RunSettings settings;
};

// Runs the parser as a program start would and turns its two outcomes, a return or a thrown
// RunExit, into one value that tests can compare. It passes neither the joined values nor the
// notes; tests of those call parse_options themselves.
Parsed parse(const std::vector<std::string>& args) {
  // The views point into the strings of `args`, which the caller keeps alive until parse returns,
  // so they hold for the whole of the parse.
  std::vector<std::string_view> views(args.begin(), args.end());
  Parsed p;
  {
    // The stream writes into p.console and so gets a block of its own. Were it still alive at the
    // return, p could be moved out before the stream's destructor ran, and any text handed over
    // that late would miss the result.
    OutStream out(&p.console);
    try {
      p.settings = parse_options(views, out);
    } catch (const RunExit& e) {
      // Only RunExit counts as an end of the run. Another exception passes through, and GoogleTest
      // reports it as a failure of the test rather than as an exit code.
      p.code = e.code;
    }
  }
  return p;
}

// The expected usage comes from print_usage itself, so rewording it needs no change here. What the
// tests fix is when the usage appears and which message follows it, not its wording.
std::string usage_text() {
  std::string s;
  {
    // As in parse, the stream is destroyed before the string it fills is returned.
    OutStream out(&s);
    print_usage(out);
  }
  return s;
}

// The six spellings of an option: /, - and no prefix, each in lower and upper case.
std::vector<std::string> spellings(const std::string& option) {
  // The whole option is upper-cased, its value too: "nMyThing" gives "NMYTHING", so a value row
  // expects another value from its upper-case spellings. The order of the result also matters to
  // EveryRowRepeated, which pairs each spelling with the one after it.
  std::string upper = option;
  // toupper is defined only for EOF and values an unsigned char can hold. A plain char may be
  // negative for bytes above 127, hence the cast on the way in.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {"/" + option, "/" + upper, "-" + option, "-" + upper, option, upper};
}

// Every field compared, so that an option that sets more than its own shows.
void expect_same(const RunSettings& a, const RunSettings& b, const std::string& context) {
  // RunSettings is compared member by member, so a new setting is covered here only once it gets a
  // line of its own. The context is the argument that was parsed, without which a failure inside a
  // table loop could not be placed.
  EXPECT_EQ(a.input_name, b.input_name) << context;
  EXPECT_EQ(a.output_name, b.output_name) << context;
  EXPECT_EQ(a.object_name, b.object_name) << context;
  EXPECT_EQ(a.texture_name, b.texture_name) << context;
  EXPECT_EQ(a.format, b.format) << context;
  EXPECT_EQ(a.polyray_type, b.polyray_type) << context;
  EXPECT_EQ(a.spheres_only, b.spheres_only) << context;
  EXPECT_EQ(a.connectors_only, b.connectors_only) << context;
  EXPECT_EQ(a.cylinders_only, b.cylinders_only) << context;
  EXPECT_EQ(a.close_chain, b.close_chain) << context;
  EXPECT_EQ(a.multiple_composites, b.multiple_composites) << context;
  EXPECT_EQ(a.precision, b.precision) << context;
  EXPECT_EQ(a.bounds, b.bounds) << context;
  EXPECT_EQ(a.bounds_only, b.bounds_only) << context;
  EXPECT_EQ(a.sphere_bounds, b.sphere_bounds) << context;
  EXPECT_EQ(a.quiet, b.quiet) << context;
  EXPECT_EQ(a.sphere_primitives, b.sphere_primitives) << context;
  EXPECT_EQ(a.fudge_percent, b.fudge_percent) << context;
  EXPECT_EQ(a.no_declarations, b.no_declarations) << context;
  EXPECT_EQ(a.pre_texture_transforms, b.pre_texture_transforms) << context;
  EXPECT_EQ(a.standalone, b.standalone) << context;
  EXPECT_EQ(a.view, b.view) << context;
}

// An empty command line is a request for the usage and ends with 0. The same text before a fault's
// message goes with exit code 1, so the code tells the two apart.
TEST(Options, NoArgumentsWritesTheUsageAndEndsWithZero) {
  Parsed p = parse({});
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.console, usage_text());
}

// The defaults can't be read from an empty command line, because that ends with the usage. /qt is
// given as an option that changes nothing but `quiet`, which is why `quiet` is the one flag
// expected to be set.
TEST(Options, Defaults) {
  Parsed p = parse({"/qt"});
  ASSERT_EQ(p.code, -1);
  EXPECT_EQ(p.console, "");
  const RunSettings& s = p.settings;
  EXPECT_EQ(s.input_name, "ZERB.ZRB");
  EXPECT_EQ(s.output_name, "ZERB.POV");
  EXPECT_EQ(s.object_name, "YourThing");
  EXPECT_EQ(s.texture_name, "ZERB_Texture");
  EXPECT_EQ(s.format, FORMAT_POVRAY);
  EXPECT_EQ(s.polyray_type, 1);
  EXPECT_EQ(s.precision, 6);
  EXPECT_EQ(s.fudge_percent, 0.0);
  // The flags are joined into one expectation, so a failure says that some flag is on but not
  // which one. /qt's own flag has to stay out of the list.
  EXPECT_FALSE(s.spheres_only || s.connectors_only || s.cylinders_only || s.close_chain ||
               s.multiple_composites || s.bounds || s.bounds_only || s.sphere_bounds ||
               s.sphere_primitives || s.no_declarations || s.pre_texture_transforms);
  EXPECT_TRUE(s.quiet);
}

// One row of the option table: how it is typed, what it sets, and its repeat message.
struct Row {
  // Written without a prefix and in the case of its value, because spellings() adds the prefixes
  // and the upper-case forms. A value follows its one option letter directly, as value_as_typed()
  // counts on.
  const char* option;
  // A plain function pointer, which works because the lambdas in the table capture nothing. It
  // changes a default RunSettings, so it has to state everything the row sets.
  void (*expect)(RunSettings&);  // applies the row's effect to the defaults
  // The whole console text of a repeat, its newline included, as it is compared for equality and
  // not searched for.
  const char* repeat;
  // Null where the effect does not depend on the case typed, as with flags and digits. Where it is
  // set, EveryRowInEverySpelling replaces the name that `expect` wrote with the one cut out of the
  // actual argument.
  std::string RunSettings::*name = nullptr;  // the name a value row sets, as typed
};

// Each row must be accepted as the only argument and must bring no conflict, since it is parsed
// alone in six spellings. Values differ from the defaults, such as precision 3 against 6 or fudge
// 25 against 0, so that an option that was ignored shows up.
const Row kRows[] = {
    {"3", [](RunSettings& s) { s.precision = 3; },
     "ZERB ERR: Precision value specified more than once\n"},
    {"b", [](RunSettings& s) { s.bounds = true; },
     "ZERB ERR: /B parameter specified more than once\n"},
    {"bo", [](RunSettings& s) { s.bounds_only = true; },
     "ZERB ERR: /BO parameter specified more than once\n"},
    {"bs", [](RunSettings& s) { s.sphere_bounds = true; },
     "ZERB ERR: /BS parameter specified more than once\n"},
    {"c", [](RunSettings& s) { s.close_chain = true; },
     "ZERB ERR: /C parameter specified more than once\n"},
    {"c1", [](RunSettings& s) { s.cylinders_only = true; },
     "ZERB ERR: /C1 parameter specified more than once\n"},
    {"co", [](RunSettings& s) { s.connectors_only = true; },
     "ZERB ERR: /CO parameter specified more than once\n"},
    {"d", [](RunSettings& s) { s.no_declarations = true; },
     "ZERB ERR: /D parameter specified more than once\n"},
    {"f25", [](RunSettings& s) { s.fudge_percent = 25.0; },
     "ZERB ERR: /F parameter specified more than once\n"},
    {"iDots.Zrb", [](RunSettings& s) { s.input_name = "Dots.Zrb"; },
     "ZERB ERR: /I parameter specified more than once\n", &RunSettings::input_name},
    {"m", [](RunSettings& s) { s.multiple_composites = true; },
     "ZERB ERR: /M parameter specified more than once\n"},
    {"nMyThing", [](RunSettings& s) { s.object_name = "MyThing"; },
     "ZERB ERR: /N parameter specified more than once\n", &RunSettings::object_name},
    {"oScene.Pov", [](RunSettings& s) { s.output_name = "Scene.Pov"; },
     "ZERB ERR: /O parameter specified more than once\n", &RunSettings::output_name},
    {"pr2",
     [](RunSettings& s) {
       // One option sets two fields here. Type 2 is used because 1 is the default: with "pr1" a
       // type that was never read would go unnoticed.
       s.format = FORMAT_POLYRAY;
       s.polyray_type = 2;
     },
     "ZERB ERR: PolyRay parameter specified more than once\n"},
    {"qt", [](RunSettings& s) { s.quiet = true; },
     "ZERB ERR: /QT parameter specified more than once\n"},
    {"s", [](RunSettings& s) { s.sphere_primitives = true; },
     "ZERB ERR: /S parameter specified more than once\n"},
    {"sc", [](RunSettings& s) { s.pre_texture_transforms = true; },
     "ZERB ERR: /SC parameter specified more than once\n"},
    {"so", [](RunSettings& s) { s.spheres_only = true; },
     "ZERB ERR: /SO parameter specified more than once\n"},
    {"tWood", [](RunSettings& s) { s.texture_name = "Wood"; },
     "ZERB ERR: /T parameter specified more than once\n", &RunSettings::texture_name},
    {"v", [](RunSettings& s) { s.format = FORMAT_VIVID; },
     "ZERB ERR: Vivid parameter specified more than once\n"},
};

// Values keep the case they were typed in; only the option letters are upper-cased,
// so the upper-case spelling of a value row changes its value too.
std::string value_as_typed(const std::string& spelling, const std::string& option) {
  // Skips the prefix if there is one, then the single option letter. For "/NMYTHING" and option
  // "nMyThing", start is 1 and the 7 characters from index 2 give "MYTHING"; for the bare
  // "nMyThing", start is 0 and the value begins at index 1. The spelling must not be empty, and an
  // option of two letters would leave its second letter in the value.
  size_t start = spelling[0] == '/' || spelling[0] == '-' ? 1 : 0;
  return spelling.substr(start + 1, option.size() - 1);
}

TEST(Options, EveryRowInEverySpelling) {
  for (const Row& row : kRows) {
    const std::string option = row.option;
    for (const std::string& arg : spellings(option)) {
      Parsed p = parse({arg});
      EXPECT_EQ(p.code, -1) << arg << ": " << p.console;
      EXPECT_EQ(p.console, "") << arg;
      // Starting from untouched defaults means the comparison also catches an option that changes
      // a setting besides its own.
      RunSettings expected;
      row.expect(expected);
      // This has to come after row.expect, which writes the name in the table's case. For
      // "/OSCENE.POV" the "Scene.Pov" set there becomes "SCENE.POV", the value really typed.
      if (row.name != nullptr) expected.*row.name = value_as_typed(arg, option);
      expect_same(p.settings, expected, arg);
    }
  }
}

// A repeat ends the run with the row's message alone, whatever spelling each use has.
TEST(Options, EveryRowRepeated) {
  for (const Row& row : kRows) {
    const std::vector<std::string> first = spellings(row.option);
    for (size_t i = 0; i < first.size(); ++i) {
      // Pairs each spelling with the next and the last with the first: /b with /B, /B with -b, and
      // so on to B with /b. That crosses both prefix and case, so a repeat can't be recognised by
      // comparing argument texts.
      const std::string again = first[(i + 1) % first.size()];
      // The trailing /x is invalid. If the parser went on after the repeat, the usage and an
      // invalid-option message would join the console text and the comparison would fail.
      Parsed p = parse({first[i], again, "/x"});
      EXPECT_EQ(p.code, 1) << first[i] << " " << again;
      EXPECT_EQ(p.console, row.repeat) << first[i] << " " << again;
    }
  }
}

TEST(Options, RepeatsThatDifferInTheirValues) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Some pairs show that a repeat is a matter of having been given, not of the value: /0 twice, or
  // /pr twice although type 1 is the default. In the rows ending in a bare /o, /i, /n, /t or /f,
  // the second use would also lack a value, and in the 81-character row be too long, yet the
  // repeat is what gets reported. In the last three rows a shared flag would stop the run earlier,
  // with the message of a different option.
  const Case cases[] = {
      {{"/3", "/4"}, "ZERB ERR: Precision value specified more than once\n"},
      {{"/0", "/0"}, "ZERB ERR: Precision value specified more than once\n"},
      {{"/pr1", "/pr2"}, "ZERB ERR: PolyRay parameter specified more than once\n"},
      {{"/pr", "/pr"}, "ZERB ERR: PolyRay parameter specified more than once\n"},
      {{"/f1", "/f", "2"}, "ZERB ERR: /F parameter specified more than once\n"},
      // The repeat test comes before the value is looked for.
      {{"/o", "a", "/o"}, "ZERB ERR: /O parameter specified more than once\n"},
      {{"/ia", "/i"}, "ZERB ERR: /I parameter specified more than once\n"},
      {{"/na", "/n"}, "ZERB ERR: /N parameter specified more than once\n"},
      {{"/ta", "/t"}, "ZERB ERR: /T parameter specified more than once\n"},
      {{"/f1", "/f"}, "ZERB ERR: /F parameter specified more than once\n"},
      {{"/na", "/n" + std::string(81, 'x')}, "ZERB ERR: /N parameter specified more than once\n"},
      // Rows that share a letter have their own flags.
      {{"/b", "/bo", "/bs", "/b"}, "ZERB ERR: /B parameter specified more than once\n"},
      {{"/c", "/c1", "/co", "/c1"}, "ZERB ERR: /C1 parameter specified more than once\n"},
      {{"/s", "/sc", "/so", "/so"}, "ZERB ERR: /SO parameter specified more than once\n"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.code, 1) << c.args[0];
    EXPECT_EQ(p.console, c.message) << c.args[0];
  }
}

TEST(Options, MissingValues) {
  struct Case {
    const char* option;
    const char* message;
  };
  const Case cases[] = {
      {"/f", "ZERB ERR: Missing fudge value"},   {"-F", "ZERB ERR: Missing fudge value"},
      {"/i", "ZERB ERR: Missing input filename"}, {"i", "ZERB ERR: Missing input filename"},
      {"/n", "ZERB ERR: Missing object name"},    {"-N", "ZERB ERR: Missing object name"},
      {"/o", "ZERB ERR: Missing output filename"}, {"O", "ZERB ERR: Missing output filename"},
      {"/t", "ZERB ERR: Missing texture name"},   {"/T", "ZERB ERR: Missing texture name"},
  };
  // The option is the last argument, so nothing follows that could be taken as its value. /qt in
  // front shows that quiet does not hold back an error.
  for (const Case& c : cases) {
    Parsed p = parse({"/qt", c.option});
    EXPECT_EQ(p.code, 1) << c.option;
    // The usage comes first, then the message with no newline after it. The long options' "Missing
    // value for" messages do end in one, so the two kinds can't share an expected text.
    EXPECT_EQ(p.console, usage_text() + c.message) << c.option;
  }
}

TEST(Options, ValuesAttachedOrInTheNextArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string RunSettings::*field;
    const char* value;
  };
  // A value can be the rest of the argument or the whole of the next one. An empty next argument
  // counts as a value, so {"/o", ""} gives an empty name and no missing-value error. With no
  // prefix the first letter is still the option, which is how "input.dat" becomes the input name
  // "nput.dat".
  const Case cases[] = {
      {{"/nMyThing"}, &RunSettings::object_name, "MyThing"},
      {{"/n", "MyThing"}, &RunSettings::object_name, "MyThing"},
      {{"-TmIxEd_Case"}, &RunSettings::texture_name, "mIxEd_Case"},
      {{"/t", "-v"}, &RunSettings::texture_name, "-v"},
      // A next argument is taken whole, whatever it looks like.
      {{"/o", "/v"}, &RunSettings::output_name, "/v"},
      {{"/o", ""}, &RunSettings::output_name, ""},
      {{"-i", "my dots.zrb"}, &RunSettings::input_name, "my dots.zrb"},
      {{"/i/tmp/x.zrb"}, &RunSettings::input_name, "/tmp/x.zrb"},
      // A bare word is an option too: I followed by the name.
      {{"input.dat"}, &RunSettings::input_name, "nput.dat"},
      {{"output.pov"}, &RunSettings::output_name, "utput.pov"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    ASSERT_EQ(p.code, -1) << c.args[0] << ": " << p.console;
    EXPECT_EQ(p.settings.*c.field, c.value) << c.args[0];
  }
  // The argument taken as a value is not read as an option.
  EXPECT_EQ(parse({"/o", "/v"}).settings.format, FORMAT_POVRAY);
}

TEST(Options, FileNamesHaveNoLimitButObjectAndTextureNamesDo) {
  // 308 characters, far over the 80 that object and texture names may have. It is given once as a
  // separate argument and once attached to its letter, so both ways of reading a value are
  // covered.
  const std::string long_path = "dir/" + std::string(300, 'p') + ".zrb";
  Parsed files = parse({"/i", long_path, "/o" + long_path});
  ASSERT_EQ(files.code, -1);
  EXPECT_EQ(files.settings.input_name, long_path);
  EXPECT_EQ(files.settings.output_name, long_path);

  const std::string name80(80, 'n');
  const std::string name81(81, 'n');
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* console;
  };
  // The limit is inclusive: 80 characters pass and 81 end the run, attached or separate. The
  // message comes without the usage, and the /x in the last row shows that reading stops at the
  // name that is too long.
  const Case cases[] = {
      {{"/n" + name80}, -1, ""},
      {{"/n", name80}, -1, ""},
      {{"/t" + name80}, -1, ""},
      {{"/n" + name81}, 1, "ZERB ERR: Object name longer than 80 characters\n"},
      {{"-N", name81}, 1, "ZERB ERR: Object name longer than 80 characters\n"},
      {{"/t" + name81}, 1, "ZERB ERR: Texture name longer than 80 characters\n"},
      {{"t", name81, "/x"}, 1, "ZERB ERR: Texture name longer than 80 characters\n"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.code, c.code) << c.args[0];
    EXPECT_EQ(p.console, c.console) << c.args[0];
  }
  // Accepting 80 characters is not enough; the name must also come back whole, not cut short at
  // the limit.
  EXPECT_EQ(parse({"/n", name80}).settings.object_name, name80);
}

TEST(Options, Precision) {
  // The option is a single digit with nothing after it. /10, /34 and /3x are among the invalid
  // options further down, so precision doesn't follow the rule that trailing characters are
  // ignored.
  const std::pair<const char*, int> cases[] = {{"/0", 0}, {"/3", 3}, {"-9", 9}, {"5", 5}};
  for (const auto& [arg, precision] : cases) {
    Parsed p = parse({arg});
    ASSERT_EQ(p.code, -1) << arg;
    EXPECT_EQ(p.settings.precision, precision) << arg;
  }
}

// The value is read as atol reads it, kept to 16 bits, and made positive.
TEST(Options, FudgeValue) {
  // Worked through: 40000 does not fit in 16 signed bits and becomes 40000 - 65536 = -25536, whose
  // sign is then dropped. 32768 becomes -32768, and its positive value 32768 no longer fits in 16
  // bits, so the sign has to be dropped in a wider type. Reading stops at the first character that
  // can't continue the number: "12.5" gives 12, and "--1" gives 0 as no digit follows the first
  // sign.
  const std::pair<std::vector<std::string>, double> cases[] = {
      {{"/f12"}, 12.0},
      {{"/f-12"}, 12.0},
      {{"/f+12"}, 12.0},
      {{"/f12.5"}, 12.0},
      {{"/f7x"}, 7.0},
      {{"/fabc"}, 0.0},
      {{"/f-"}, 0.0},
      {{"/f--1"}, 0.0},
      {{"/f 12"}, 12.0},
      {{"/f", " \t-3"}, 3.0},
      {{"/f", "1 2"}, 1.0},
      {{"/f", ""}, 0.0},
      {{"/f007"}, 7.0},
      {{"/f32767"}, 32767.0},
      {{"/f32768"}, 32768.0},  // -32768 in 16 bits
      {{"/f-32768"}, 32768.0},
      {{"/f40000"}, 25536.0},  // -25536 in 16 bits
      {{"/f65536"}, 0.0},
      {{"/f65537"}, 1.0},
      {{"/f-65535"}, 1.0},
      // Longer digit strings wrap the same way, however many digits they have.
      {{"/f100000000000000000000"}, 0.0},     // 10^20 is a multiple of 65536
      {{"/f100000000000000000001"}, 1.0},
  };
  for (const auto& [args, fudge] : cases) {
    Parsed p = parse(args);
    ASSERT_EQ(p.code, -1) << args[0];
    EXPECT_EQ(p.settings.fudge_percent, fudge) << args[0] << " " << args.size();
  }
}

TEST(Options, PolyRayTypeAndVivid) {
  struct Case {
    const char* arg;
    OutputFormat format;
    int polyray_type;
  };
  // Only a 2 straight after "pr" selects type 2. Nothing, 1, 3 or a letter there all give type 1,
  // and what follows the 2 in "/Pr2x" is not looked at. The Vivid rows check that the PolyRay type
  // stays at its default.
  const Case cases[] = {
      {"/pr", FORMAT_POLYRAY, 1},  {"/pr1", FORMAT_POLYRAY, 1}, {"/pr2", FORMAT_POLYRAY, 2},
      {"-PR2", FORMAT_POLYRAY, 2}, {"pr2", FORMAT_POLYRAY, 2},  {"/Pr2x", FORMAT_POLYRAY, 2},
      {"/pr3", FORMAT_POLYRAY, 1}, {"/prx", FORMAT_POLYRAY, 1}, {"/V", FORMAT_VIVID, 1},
      {"-v", FORMAT_VIVID, 1},     {"v", FORMAT_VIVID, 1},
  };
  for (const Case& c : cases) {
    Parsed p = parse({c.arg});
    ASSERT_EQ(p.code, -1) << c.arg;
    EXPECT_EQ(p.settings.format, c.format) << c.arg;
    EXPECT_EQ(p.settings.polyray_type, c.polyray_type) << c.arg;
  }
}

// Characters after those a row names are not looked at.
TEST(Options, TrailingCharactersAfterTheRowAreIgnored) {
  // These options are all known by two characters, and what follows them is dropped, so "/BOX" is
  // /BO. The one-letter flags are stricter: /bx, /mx and /vx are refused in the next test.
  const std::pair<const char*, bool RunSettings::*> cases[] = {
      {"/qtx", &RunSettings::quiet},          {"/c1abc", &RunSettings::cylinders_only},
      {"/bsy", &RunSettings::sphere_bounds},  {"/BOX", &RunSettings::bounds_only},
      {"/cox", &RunSettings::connectors_only}, {"/so!", &RunSettings::spheres_only},
      {"/sc1", &RunSettings::pre_texture_transforms},
  };
  for (const auto& [arg, field] : cases) {
    Parsed p = parse({arg});
    ASSERT_EQ(p.code, -1) << arg;
    EXPECT_TRUE(p.settings.*field) << arg;
  }
}

TEST(Options, InvalidOptionsAreShownAsTyped) {
  // The list mixes near misses with awkward text. A second dash or slash is not part of a prefix,
  // and a leading space is not skipped. "/%s%n" must come back literally, which fails if the
  // argument is ever used as a printf format, and the non-ASCII and control bytes must be echoed
  // unchanged.
  const char* const cases[] = {
      "",     "/",     "-",     "/x",   "-X",   "x",      "/p1",   "/p2",  "/p",
      "/34",  "/10",   "/3x",   "dots.txt", "/bx", "/b1", "/c2",   "/cx",  "/dx",
      "/mx",  "/q",    "/qx",   "/sx",  "/s1",  "/vx",    "/e",    "--v",  "//b",
      "/a",   "/%s%n", "/\xE9", "\xC3\xA9", "/\x01", " /b", "/ b",
  };
  for (const char* arg : cases) {
    // The second /qt would bring its own repeat message if the parser went on after the invalid
    // argument, so the exact comparison also proves that it stops there.
    Parsed p = parse({"/qt", arg, "/qt"});
    EXPECT_EQ(p.code, 1) << arg;
    EXPECT_EQ(p.console, usage_text() + "ZERB ERR: Invalid option: " + arg + "\n") << arg;
  }
}

TEST(Options, Conflicts) {
  // Conflict messages begin with a newline and come without the usage, unlike those for invalid
  // options. The three are kept as constants because several rows below expect the same text.
  const std::string kMC = "\nZERB ERR: /m and /c parameters cannot be combined\n";
  const std::string kVP = "\nZERB ERR: Vivid and PolyRay parameters cannot be combined\n";
  const std::string kST = "\nZERB ERR: /s and /t parameters cannot be combined\n";
  const std::string kInvalid = usage_text() + "ZERB ERR: Invalid option: /x\n";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string console;
  };
  // A conflict is judged on the complete command line, so a repeat or an invalid option anywhere
  // on it is reported first, even after a clashing pair. The row holding all three conflicts
  // reports /m with /c; without that pair the next in order, Vivid with PolyRay, comes out.
  const Case cases[] = {
      {{"/c", "/m"}, 1, kMC},
      {{"/m", "/c"}, 1, kMC},
      {{"/v", "/pr1"}, 1, kVP},
      {{"/pr2", "/v"}, 1, kVP},
      // Format repeats go by the format in force, so the third one is no repeat.
      {{"/v", "/pr1", "/v"}, 1, kVP},
      {{"/pr", "/v", "/pr2"}, 1, kVP},
      {{"/co", "/so"}, 1, kST},
      {{"/so", "/co"}, 1, kST},
      // Tested in this order once every argument is read.
      {{"/co", "/so", "/v", "/pr", "/c", "/m"}, 1, kMC},
      {{"/co", "/so", "/v", "/pr"}, 1, kVP},
      // The first fault on the line wins over a conflict.
      {{"/x", "/v", "/pr1"}, 1, kInvalid},
      {{"/c", "/m", "/x"}, 1, kInvalid},
      {{"/c", "/m", "/c"}, 1, "ZERB ERR: /C parameter specified more than once\n"},
      // Nothing else is refused.
      {{"/c1", "/so"}, -1, ""},
      {{"/b", "/bo", "/bs", "/s", "/sc", "/d", "/c", "/c1", "/qt"}, -1, ""},
      {{"/m", "/co", "/pr2", "/bs"}, -1, ""},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    // Reads a second argument, so each case of this table needs at least two.
    const std::string context = c.args[0] + " " + c.args[1];
    EXPECT_EQ(p.code, c.code) << context;
    EXPECT_EQ(p.console, c.console) << context;
  }
}

TEST(Options, SeveralOptionsTogether) {
  // Mixes attached and separate values, all three prefixes and both cases on one line, so a value
  // that took too much or too little would shift what follows it. "-15" after /F is taken as the
  // value and ends up as 15. /m is here without /c, and /co without /so, as those pairs are
  // refused.
  Parsed p = parse({"-I", "in.zrb", "/oout.inc", "/4", "/F", "-15", "/nBlob", "t", "Gold",
                    "/m", "/co", "/PR2", "/qt", "/B", "/bs"});
  ASSERT_EQ(p.code, -1) << p.console;
  RunSettings expected;
  expected.input_name = "in.zrb";
  expected.output_name = "out.inc";
  expected.precision = 4;
  expected.fudge_percent = 15.0;
  expected.object_name = "Blob";
  expected.texture_name = "Gold";
  expected.multiple_composites = true;
  expected.connectors_only = true;
  expected.format = FORMAT_POLYRAY;
  expected.polyray_type = 2;
  expected.quiet = true;
  expected.bounds = true;
  expected.sphere_bounds = true;
  expect_same(p.settings, expected, "all");
}

}  // namespace
}  // namespace zerb

namespace zerb {
namespace {

// Expected help text taken from print_help itself, for the same reason as in usage_text: the tests
// fix when it is shown, not what it says.
std::string help_text() {
  std::string s;
  {
    OutStream out(&s);
    print_help(out);
  }
  return s;
}

TEST(LongOptions, HelpVersionRepeatsAndConflicts) {
  const std::string kHelp = help_text();
  const std::string kPovVP =
      "\nZERB ERR: --pov37 cannot be combined with Vivid or PolyRay parameters\n";
  const std::string kAloneVP =
      "\nZERB ERR: --standalone cannot be combined with Vivid or PolyRay parameters\n";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string console;
  };
  // Help ends the run with 0 as soon as it is reached, so the /x after it is never judged. The
  // single letter works in both cases, but long names are matched exactly, making "--HELP"
  // invalid. A lone "--" is an invalid option and not an end-of-options mark. In the --exponents
  // row the repeat comes out although /v stands between the two uses.
  const Case cases[] = {
      {{"--help"}, 0, kHelp},
      {{"-h"}, 0, kHelp},
      {{"/H"}, 0, kHelp},
      {{"h"}, 0, kHelp},
      {{"/?"}, 0, kHelp},
      {{"-?"}, 0, kHelp},
      {{"/qt", "/b", "--help", "/x"}, 0, kHelp},
      {{"--version"}, 0, "zerb 2.2\n"},
      {{"/hx"}, 1, usage_text() + "ZERB ERR: Invalid option: /hx\n"},
      {{"--HELP"}, 1, usage_text() + "ZERB ERR: Invalid option: --HELP\n"},
      {{"--pov37=1"}, 1, usage_text() + "ZERB ERR: Invalid option: --pov37=1\n"},
      {{"--"}, 1, usage_text() + "ZERB ERR: Invalid option: --\n"},
      {{"--pov37", "/b", "--pov37"}, 1, "ZERB ERR: --pov37 parameter specified more than once\n"},
      {{"--standalone", "--standalone"},
       1,
       "ZERB ERR: --standalone parameter specified more than once\n"},
      {{"--exponents", "/v", "--exponents"},
       1,
       "ZERB ERR: --exponents parameter specified more than once\n"},
      {{"--exponent"}, 1, usage_text() + "ZERB ERR: Invalid option: --exponent\n"},
      {{"--pov37", "/v"}, 1, kPovVP},
      {{"/pr2", "--pov37"}, 1, kPovVP},
      // After the conflicts of the classic options.
      {{"/c", "--pov37", "/m", "/v"}, 1, "\nZERB ERR: /m and /c parameters cannot be combined\n"},
      {{"/v", "/pr", "--pov37"},
       1,
       "\nZERB ERR: Vivid and PolyRay parameters cannot be combined\n"},
      {{"--standalone", "/v"}, 1, kAloneVP},
      {{"/bo", "--standalone"}, 1, "\nZERB ERR: --standalone cannot be combined with /bo\n"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.code, c.code) << c.args[0];
    EXPECT_EQ(p.console, c.console) << c.args[0];
  }
}

// The value options given joined to their letter, as a bare file name is read.
TEST(Options, JoinedValuesAreRecorded) {
  // Three of the five values here are joined to their letter; "/t" and "/n" take theirs from the
  // next argument and must not be recorded. The letter keeps the case it was typed in ('O'), `arg`
  // is the whole argument, and `value` is what follows the letter.
  std::vector<JoinedValue> joined;
  std::string console;
  {
    OutStream out(&console);
    parse_options({"input.dat", "/t", "tex", "-Ofile.pov", "/n", "nm", "f5", "/qt"}, out, &joined);
  }
  // Must stop the test on a mismatch, since the lines below index the first three elements.
  ASSERT_EQ(joined.size(), 3u) << console;
  EXPECT_EQ(joined[0].arg, "input.dat");
  EXPECT_EQ(joined[0].letter, 'i');
  EXPECT_EQ(joined[0].value, "nput.dat");
  EXPECT_EQ(joined[1].letter, 'O');
  EXPECT_EQ(joined[1].value, "file.pov");
  EXPECT_EQ(joined[2].arg, "f5");
}

// The colour options take values, joined with "=" or as the next argument.
TEST(LongOptions, ColorValuesAndTheirFaults) {
  struct Good {
    std::vector<std::string> args;
    ColorMode mode;
    std::string map;
    bool range;
    double low, high;
  };
  // The order of options does not matter: --range may come before the --color value it depends on.
  // Its value "-2.5:1e3" begins with a dash and is still taken as a value. Rows without --colormap
  // expect viridis, the default.
  const Good good[] = {
      {{"--color", "rgb"}, ColorMode::kRgb, "viridis", false, 0, 1},
      {{"--color=chain"}, ColorMode::kChain, "viridis", false, 0, 1},
      {{"--color", "value", "--colormap=turbo"}, ColorMode::kValue, "turbo", false, 0, 1},
      {{"--range", "-2.5:1e3", "--color=value", "--colormap", "gray"}, ColorMode::kValue,
       "gray", true, -2.5, 1000},
      {{"--pov37", "--color", "rgb"}, ColorMode::kRgb, "viridis", false, 0, 1},
  };
  for (const Good& g : good) {
    Parsed p = parse(g.args);
    ASSERT_EQ(p.code, -1) << g.args[0] << p.console;
    EXPECT_EQ(p.settings.color, g.mode) << g.args[0];
    EXPECT_EQ(p.settings.colormap, g.map) << g.args[0];
    EXPECT_EQ(p.settings.range_given, g.range) << g.args[0];
    // The limits are compared only when a range was given; the 0 and 1 in the other rows are
    // fillers.
    if (g.range) {
      EXPECT_EQ(p.settings.range_low, g.low);
      EXPECT_EQ(p.settings.range_high, g.high);
    }
  }
  const std::string kOnlyPovRay =
      "\nZERB ERR: --color works only with the POV-Ray scene languages\n";
  struct Bad {
    std::vector<std::string> args;
    std::string console;
  };
  // The shape of the text shows when a fault is found. A bad value or a repeat ends the run at
  // once with a plain line, while a clash between options starts with a newline. "--color" as the
  // last argument has no value, but "--color=" has an empty one and is therefore an invalid mode.
  // LO must be strictly below HI, so 1:1 fails, and 1e999 is too large for a double.
  const Bad bad[] = {
      {{"--color"}, usage_text() + "ZERB ERR: Missing value for --color\n"},
      {{"--color", "red"}, "ZERB ERR: Invalid --color mode: 'red'; use rgb, value, chain or type\n"},
      {{"--color="}, "ZERB ERR: Invalid --color mode: ''; use rgb, value, chain or type\n"},
      {{"--color=rgb", "--color", "rgb"}, "ZERB ERR: --color parameter specified more than once\n"},
      {{"--color=value", "--colormap", "jet"},
       "ZERB ERR: Invalid colour map: 'jet'; use viridis, magma, plasma, cividis, turbo or gray\n"},
      {{"--color=value", "--range", "1:1"},
       "ZERB ERR: Invalid --range: '1:1'; use LO:HI with LO below HI, as in 0:1\n"},
      {{"--color=value", "--range=2:1"},
       "ZERB ERR: Invalid --range: '2:1'; use LO:HI with LO below HI, as in 0:1\n"},
      {{"--color=value", "--range=0,1"},
       "ZERB ERR: Invalid --range: '0,1'; use LO:HI with LO below HI, as in 0:1\n"},
      {{"--color=value", "--range=0:1e999"},
       "ZERB ERR: Invalid --range: '0:1e999'; use LO:HI with LO below HI, as in 0:1\n"},
      {{"--color", "rgb", "/v"}, kOnlyPovRay},
      {{"/pr2", "--color=chain"}, kOnlyPovRay},
      {{"--colormap", "magma"}, "\nZERB ERR: --colormap needs --color value\n"},
      {{"--color=rgb", "--range=0:1"}, "\nZERB ERR: --range needs --color value\n"},
      // Options without values take no "=".
      {{"--exponents=1"}, usage_text() + "ZERB ERR: Invalid option: --exponents=1\n"},
      {{"--pov37="}, usage_text() + "ZERB ERR: Invalid option: --pov37=\n"},
  };
  for (const Bad& b : bad) {
    Parsed p = parse(b.args);
    EXPECT_EQ(p.code, 1) << b.args[0];
    EXPECT_EQ(p.console, b.console) << b.args[0];
  }
}

// The mesh formats are languages of their own: one at a time, none with the classic
// letters, --pov37 or --standalone, and --sides only with them.
TEST(LongOptions, MeshFormats) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string console;
    // Compared with the format's enumerator as a number, 4 to 7 for --ply, --glb, --obj and --stl,
    // so reordering the enumeration breaks these rows. In rows that end the run, this and `sides`
    // are fillers and are not read.
    int format;
    // 24 when --sides is absent. Both ends of the allowed range, 3 and 256, are accepted; 2 is
    // refused, and so is "24x", because the whole value has to be a number.
    int sides;
  } cases[] = {
      {{"--ply"}, -1, "", 4, 24},
      {{"--glb", "--sides=12"}, -1, "", 5, 12},
      {{"--sides", "3", "--obj"}, -1, "", 6, 3},
      {{"--stl", "--sides", "256", "/m", "/c1"}, -1, "", 7, 256},
      {{"--ply", "--glb"}, 1, "\nZERB ERR: --ply cannot be combined with --glb\n", 0, 0},
      {{"--obj", "--pov37"}, 1, "\nZERB ERR: --obj cannot be combined with --pov37\n", 0, 0},
      {{"/v", "--stl"}, 1, "\nZERB ERR: --stl cannot be combined with Vivid or PolyRay parameters\n",
       0, 0},
      {{"--glb", "--standalone"}, 1, "\nZERB ERR: --standalone cannot be combined with --glb\n",
       0, 0},
      {{"--stl", "--color=rgb"}, 1,
       "\nZERB ERR: --color cannot be combined with --stl: STL holds no colour\n", 0, 0},
      {{"--sides", "12"}, 1,
       "\nZERB ERR: --sides works only with the mesh formats (--ply, --glb, --obj, --stl)\n", 0,
       0},
      {{"--ply", "--sides", "2"}, 1,
       "ZERB ERR: Invalid --sides: '2'; use a whole number from 3 to 256\n", 0, 0},
      {{"--ply", "--sides=24x"}, 1,
       "ZERB ERR: Invalid --sides: '24x'; use a whole number from 3 to 256\n", 0, 0},
      {{"--ply", "--ply"}, 1, "ZERB ERR: --ply parameter specified more than once\n", 0, 0},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.code, c.code) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(p.console, c.console) << c.args[0] << " " << c.args.back();
    if (c.code == -1) {
      EXPECT_EQ(p.settings.format, c.format) << c.args[0];
      EXPECT_EQ(p.settings.sides, c.sides) << c.args[0];
    }
  }
}

// Every format of the table that a long option chooses, so that a row added is
// tested: chosen by its option alone, once, with no value, not with the classic
// letters; --standalone, --color and --sides as its row says; a mesh format also by
// the ending of the output name, and named in the --sides message.
TEST(LongOptions, EveryFormatOfTheTable) {
  std::string sides_message;
  // The list in the --sides message is built from the mesh rows in table order, giving "--ply,
  // --glb, --obj, --stl" for the four that MeshFormats spells out. A new mesh format therefore
  // changes the message expected here, and the literal text in the other tests has to follow.
  for (const FormatRow& row : format_rows()) {
    if (row.family == FormatFamily::kMesh) {
      sides_message += (sides_message.empty() ? "" : ", ") + std::string("--") +
                       std::string(row.long_option);
    }
  }
  sides_message = "\nZERB ERR: --sides works only with the mesh formats (" + sides_message + ")\n";
  for (const FormatRow& row : format_rows()) {
    // A format without a long option is not chosen this way, so none of the checks below apply to
    // it.
    if (row.long_option.empty()) continue;
    const std::string option = "--" + std::string(row.long_option);
    const bool mesh = row.family == FormatFamily::kMesh;
    Parsed alone = parse({option});
    ASSERT_EQ(alone.code, -1) << option << alone.console;
    EXPECT_EQ(alone.settings.format, row.format) << option;
    // /b stands between the two uses, so the repeat is found by remembering the option, not by
    // comparing neighbouring arguments.
    EXPECT_EQ(parse({option, "/b", option}).console,
              "ZERB ERR: " + option + " parameter specified more than once\n");
    EXPECT_EQ(parse({option + "=1"}).console,
              usage_text() + "ZERB ERR: Invalid option: " + option + "=1\n");
    EXPECT_EQ(parse({"/pr2", option}).console,
              "\nZERB ERR: " + option + " cannot be combined with Vivid or PolyRay parameters\n");
    // An empty console is what acceptance looks like here. A row that refuses --standalone must
    // give the message built from its own option name.
    EXPECT_EQ(parse({option, "--standalone"}).console,
              row.takes_standalone
                  ? ""
                  : "\nZERB ERR: --standalone cannot be combined with " + option + "\n");
    // color_refusal is the complete console text, newlines included, since it is compared as it
    // stands. A row that takes colour is checked against an empty console instead.
    EXPECT_EQ(parse({option, "--color=chain"}).console,
              row.takes_color ? "" : std::string(row.color_refusal));
    // Whether --sides applies is asked of meshes_tubes, not of `mesh`, which only decides about
    // the name ending below.
    EXPECT_EQ(parse({option, "--sides", "12"}).console,
              meshes_tubes(row.family) ? "" : sides_message);
    if (mesh) {
      std::vector<std::string> notes;
      std::string console;
      OutStream out(&console);
      // The directory has a dot in its name too, so the ending must be taken from the last dot of
      // the path: from the first one it would read "d/x.ply".
      const std::string name = "dir.d/x." + std::string(row.long_option);
      const std::vector<std::string_view> args = {"-o", name};
      // Called directly because parse() does not hand over notes. Nothing catches RunExit here, so
      // a refusal would escape and fail the test.
      EXPECT_EQ(parse_options(args, out, nullptr, &notes).format, row.format) << option;
      EXPECT_EQ(notes, std::vector<std::string>{"note: the output name '" + name + "' ends in ." +
                                                std::string(row.long_option) +
                                                ": it is written as with " + option});
    }
  }
}

TEST(LongOptions, ViewPicksTheStandaloneCameraAndNeedsStandalone) {
  struct Good {
    std::vector<std::string> args;
    View view;
  };
  // iso is the view when --view is absent, and asking for it by name gives the same. --view may
  // stand before the --standalone it needs, because that need is checked once all arguments are
  // read.
  const Good good[] = {
      {{"--standalone"}, View::kIso},
      {{"--standalone", "--view", "front"}, View::kFront},
      {{"--view=back", "--standalone"}, View::kBack},
      {{"--pov37", "--standalone", "--view", "bottom"}, View::kBottom},
      {{"--standalone", "--view=iso"}, View::kIso},
  };
  for (const Good& g : good) {
    Parsed p = parse(g.args);
    ASSERT_EQ(p.code, -1) << g.args.back() << p.console;
    EXPECT_EQ(p.settings.view, g.view) << g.args.back();
  }
  const std::string kViews = "; use front, back, left, right, top, bottom or iso\n";
  struct Bad {
    std::vector<std::string> args;
    std::string console;
  };
  // View names are matched exactly, so "Top" is refused where "top" is accepted. A missing value
  // brings the usage, while an empty one after "=" is reported as an invalid view.
  const Bad bad[] = {
      {{"--standalone", "--view"}, usage_text() + "ZERB ERR: Missing value for --view\n"},
      {{"--standalone", "--view", "side"}, "ZERB ERR: Invalid --view: 'side'" + kViews},
      {{"--standalone", "--view=Top"}, "ZERB ERR: Invalid --view: 'Top'" + kViews},
      {{"--standalone", "--view="}, "ZERB ERR: Invalid --view: ''" + kViews},
      {{"--standalone", "--view=top", "--view", "top"},
       "ZERB ERR: --view parameter specified more than once\n"},
      {{"--view", "front"}, "\nZERB ERR: --view needs --standalone\n"},
      {{"--pov37", "--view=left"}, "\nZERB ERR: --view needs --standalone\n"},
  };
  for (const Bad& b : bad) {
    Parsed p = parse(b.args);
    EXPECT_EQ(p.code, 1) << b.args.back();
    EXPECT_EQ(p.console, b.console) << b.args.back();
  }
}

// The picture for print: its ground, legend and scale bar, standalone only.
TEST(LongOptions, BackgroundLegendAndScaleBarOfTheStandalonePicture) {
  struct Good {
    std::vector<std::string> args;
    std::string background;
    bool legend;
    double scale_bar;
  };
  // The background is kept as typed, mixed case included, and is empty when none was asked for. A
  // scale bar of 0 likewise means none, which is unambiguous because 0 is refused as a length.
  // "2.5e1" shows that exponents are read.
  const Good good[] = {
      {{"--standalone"}, "", false, 0},
      {{"--standalone", "--background", "white"}, "white", false, 0},
      {{"--pov37", "--standalone", "--background=#0aF09c"}, "#0aF09c", false, 0},
      {{"--standalone", "--color", "value", "--legend"}, "", true, 0},
      {{"--standalone", "--color", "chain", "--legend", "--background", "gray"}, "gray", true, 0},
      {{"--standalone", "--scale-bar", "2.5e1"}, "", false, 25},
  };
  for (const Good& g : good) {
    Parsed p = parse(g.args);
    ASSERT_EQ(p.code, -1) << g.args.back() << p.console;
    EXPECT_EQ(p.settings.background, g.background) << g.args.back();
    EXPECT_EQ(p.settings.legend, g.legend) << g.args.back();
    EXPECT_EQ(p.settings.scale_bar, g.scale_bar) << g.args.back();
  }
  // Begins with the quote that closes the offending value, so each row below adds only its prefix
  // and the value. kLengths is built the same way.
  const std::string kGrounds =
      "'; use white, black, gray, navy or a colour as #RRGGBB, as in #F0F0F0\n";
  const std::string kLengths = "'; use a length above 0 in the dot file's units, as in 10\n";
  struct Bad {
    std::vector<std::string> args;
    std::string console;
  };
  // A colour is one of the listed names in lower case, or "#" and exactly six hex digits: five,
  // seven, a "g" and a missing "#" are each tried. --legend has two needs, --standalone and a
  // --color mode with a key, and rgb gets a message of its own because the mode was given but has
  // nothing to explain.
  const Bad bad[] = {
      {{"--standalone", "--background", "White"}, "ZERB ERR: Invalid --background: 'White" + kGrounds},
      {{"--standalone", "--background", "#12345"}, "ZERB ERR: Invalid --background: '#12345" + kGrounds},
      {{"--standalone", "--background", "#1234567"},
       "ZERB ERR: Invalid --background: '#1234567" + kGrounds},
      {{"--standalone", "--background", "#12345g"}, "ZERB ERR: Invalid --background: '#12345g" + kGrounds},
      {{"--standalone", "--background", "123456"}, "ZERB ERR: Invalid --background: '123456" + kGrounds},
      {{"--standalone", "--background="}, "ZERB ERR: Invalid --background: '" + kGrounds},
      {{"--standalone", "--scale-bar", "0"}, "ZERB ERR: Invalid --scale-bar: '0" + kLengths},
      {{"--standalone", "--scale-bar", "-3"}, "ZERB ERR: Invalid --scale-bar: '-3" + kLengths},
      {{"--standalone", "--scale-bar", "1e999"}, "ZERB ERR: Invalid --scale-bar: '1e999" + kLengths},
      {{"--standalone", "--scale-bar", "ten"}, "ZERB ERR: Invalid --scale-bar: 'ten" + kLengths},
      {{"--standalone", "--legend", "--legend", "--color", "value"},
       "ZERB ERR: --legend parameter specified more than once\n"},
      {{"--background", "white"}, "\nZERB ERR: --background needs --standalone\n"},
      {{"--color", "value", "--legend"}, "\nZERB ERR: --legend needs --standalone\n"},
      {{"--pov37", "--scale-bar", "1"}, "\nZERB ERR: --scale-bar needs --standalone\n"},
      {{"--standalone", "--legend"}, "\nZERB ERR: --legend needs --color value, chain or type\n"},
      {{"--standalone", "--legend", "--color", "rgb"},
       "\nZERB ERR: --legend cannot be combined with --color rgb: the dots' own colours follow no "
       "key\n"},
      // Elsewhere than the two POV-Ray languages the standalone picture is refused first.
      {{"/v", "--standalone", "--background", "black"},
       "\nZERB ERR: --standalone cannot be combined with Vivid or PolyRay parameters\n"},
      {{"--ply", "--background", "black"}, "\nZERB ERR: --background needs --standalone\n"},
  };
  for (const Bad& b : bad) {
    Parsed p = parse(b.args);
    EXPECT_EQ(p.code, 1) << b.args.back();
    EXPECT_EQ(p.console, b.console) << b.args.back();
  }
}

// Trees: --swc with the options that mean something for them, and the radii's options.
TEST(LongOptions, TreesAndRadii) {
  struct Good {
    std::vector<std::string> args;
    bool swc;
    ColorMode color;
    // 0 and 1 are the defaults, expected wherever the options are absent. The other values, 0.25,
    // 0.5 and 20, are exact in binary, so plain equality is enough.
    double min_radius, radius_scale;
  };
  const Good good[] = {
      {{"--swc"}, true, ColorMode::kNone, 0, 1},
      {{"--swc", "--color", "type", "/m", "/c1"}, true, ColorMode::kType, 0, 1},
      {{"--swc", "--color=chain", "--glb"}, true, ColorMode::kChain, 0, 1},
      {{"--min-radius", "0.25", "--radius-scale=0.5"}, false, ColorMode::kNone, 0.25, 0.5},
      {{"--swc", "--min-radius=0", "--radius-scale", "2e1"}, true, ColorMode::kNone, 0, 20},
  };
  for (const Good& g : good) {
    Parsed p = parse(g.args);
    ASSERT_EQ(p.code, -1) << g.args.back() << p.console;
    EXPECT_EQ(p.settings.swc, g.swc) << g.args.back();
    EXPECT_EQ(p.settings.color, g.color) << g.args.back();
    EXPECT_EQ(p.settings.min_radius, g.min_radius) << g.args.back();
    EXPECT_EQ(p.settings.radius_scale, g.radius_scale) << g.args.back();
  }
  struct Bad {
    std::vector<std::string> args;
    std::string console;
  };
  // The two radius options differ at zero: --min-radius=0 is accepted above, while --radius-scale
  // 0 is refused. 2e80 is a perfectly finite double, so its refusal tests the limit on size,
  // whereas 1e999 does not fit a double at all. In the row with /v the scene language is what gets
  // reported, since --swc is there to satisfy --color type.
  const Bad bad[] = {
      {{"--swc", "/c"}, "\nZERB ERR: /c cannot be combined with --swc\n"},
      {{"--swc", "--color", "rgb"},
       "\nZERB ERR: --color rgb cannot be combined with --swc: SWC lines hold no colour values\n"},
      {{"--color=value", "--swc"},
       "\nZERB ERR: --color value cannot be combined with --swc: SWC lines hold no colour "
       "values\n"},
      {{"--color", "type"}, "\nZERB ERR: --color type needs --swc\n"},
      {{"--swc", "--color", "type", "/v"},
       "\nZERB ERR: --color works only with the POV-Ray scene languages\n"},
      {{"--swc", "--swc"}, "ZERB ERR: --swc parameter specified more than once\n"},
      {{"--swc=1"}, usage_text() + "ZERB ERR: Invalid option: --swc=1\n"},
      {{"--min-radius"}, usage_text() + "ZERB ERR: Missing value for --min-radius\n"},
      {{"--min-radius", "-1"},
       "ZERB ERR: Invalid --min-radius: '-1'; use a number of at least 0, as in 0.5\n"},
      {{"--min-radius=1e999"},
       "ZERB ERR: Invalid --min-radius: '1e999'; use a number of at least 0, as in 0.5\n"},
      {{"--radius-scale", "0"},
       "ZERB ERR: Invalid --radius-scale: '0'; use a number above 0, as in 0.5\n"},
      // No larger than a dot's values may be.
      {{"--min-radius", "2e80"},
       "ZERB ERR: Invalid --min-radius: '2e80'; use a number of at least 0, as in 0.5\n"},
      {{"--radius-scale", "2e80"},
       "ZERB ERR: Invalid --radius-scale: '2e80'; use a number above 0, as in 0.5\n"},
      {{"--radius-scale", "half"},
       "ZERB ERR: Invalid --radius-scale: 'half'; use a number above 0, as in 0.5\n"},
      {{"--radius-scale="},
       "ZERB ERR: Invalid --radius-scale: ''; use a number above 0, as in 0.5\n"},
  };
  for (const Bad& b : bad) {
    Parsed p = parse(b.args);
    EXPECT_EQ(p.code, 1) << b.args[0] << " " << b.args.back();
    EXPECT_EQ(p.console, b.console) << b.args[0] << " " << b.args.back();
  }
}

TEST(LongOptions, SolidAndTheLevelSet) {
  struct Good {
    std::vector<std::string> args;
    bool solid, vdb;
    // 0 is expected for both when they are not given. For --voxel that can't be mistaken for a
    // typed value, as a length of 0 is refused; --adaptivity accepts 0, so there an explicit 0 and
    // no option look alike.
    double voxel, adaptivity;
  };
  const Good good[] = {
      {{"--ply", "--solid"}, true, false, 0, 0},
      {{"--solid", "--stl", "--voxel", "0.05", "--adaptivity=1"}, true, false, 0.05, 1},
      {{"--swc", "--glb", "--solid", "--color", "type", "/m", "--adaptivity", "0"}, true, false, 0, 0},
      {{"--vdb", "--voxel=2e-3", "/so"}, false, true, 0.002, 0},
  };
  // A build without the solid library still runs this test and doesn't skip it: the same command
  // lines must then end with 1 and say what is missing. Here the text names --solid; the --vdb row
  // builds its own.
  const std::string missing = solid_built_in() ? "" : "\n" + solid_missing_message("--solid") + "\n";
  for (const Good& g : good) {
    Parsed p = parse(g.args);
    if (!solid_built_in()) {
      EXPECT_EQ(p.code, 1) << g.args.back();
      EXPECT_EQ(p.console, g.vdb ? "\n" + solid_missing_message("--vdb") + "\n" : missing);
      continue;
    }
    ASSERT_EQ(p.code, -1) << g.args.back() << p.console;
    EXPECT_EQ(p.settings.solid, g.solid) << g.args.back();
    EXPECT_EQ(p.settings.vdb, g.vdb) << g.args.back();
    EXPECT_EQ(p.settings.voxel, g.voxel) << g.args.back();
    EXPECT_EQ(p.settings.adaptivity, g.adaptivity) << g.args.back();
  }
  struct Bad {
    std::vector<std::string> args;
    std::string console;
  };
  const Bad bad[] = {
      {{"--solid"},
       "\nZERB ERR: --solid works only with the mesh formats (--ply, --glb, --obj, --stl)\n"},
      {{"--solid", "--pov37"},
       "\nZERB ERR: --solid works only with the mesh formats (--ply, --glb, --obj, --stl)\n"},
      {{"--vdb", "--solid", "--ply"},
       "\nZERB ERR: --vdb cannot be combined with --solid: --vdb writes the level set, --solid "
       "its mesh\n"},
      {{"--vdb", "--stl"}, "\nZERB ERR: --vdb cannot be combined with --stl\n"},
      {{"/v", "--vdb"}, "\nZERB ERR: --vdb cannot be combined with Vivid or PolyRay parameters\n"},
      {{"--ply", "--solid", "/co"}, "\nZERB ERR: --solid cannot be combined with /co\n"},
      {{"--vdb", "/c1"}, "\nZERB ERR: --vdb cannot be combined with /c1\n"},
      {{"--glb", "--solid", "/bo"}, "\nZERB ERR: --solid cannot be combined with /bo\n"},
      {{"--vdb", "--standalone"}, "\nZERB ERR: --standalone cannot be combined with --vdb\n"},
      {{"--vdb", "--color", "chain"},
       "\nZERB ERR: --color cannot be combined with --vdb: the level set holds no colour\n"},
      {{"--ply", "--solid", "--sides", "12"},
       "\nZERB ERR: --sides cannot be combined with --solid: the voxel size (--voxel) sets its "
       "detail\n"},
      {{"--ply", "--voxel", "1"}, "\nZERB ERR: --voxel needs --solid or --vdb\n"},
      {{"--vdb", "--adaptivity", "0.5"}, "\nZERB ERR: --adaptivity needs --solid\n"},
      {{"--voxel", "0"}, "ZERB ERR: Invalid --voxel: '0'; use a length above 0, as in 0.05\n"},
      {{"--voxel=-1"}, "ZERB ERR: Invalid --voxel: '-1'; use a length above 0, as in 0.05\n"},
      {{"--voxel", "fine"}, "ZERB ERR: Invalid --voxel: 'fine'; use a length above 0, as in 0.05\n"},
      {{"--adaptivity", "1.5"},
       "ZERB ERR: Invalid --adaptivity: '1.5'; use a number from 0 to 1, as in 0.2\n"},
      {{"--adaptivity=-0.1"},
       "ZERB ERR: Invalid --adaptivity: '-0.1'; use a number from 0 to 1, as in 0.2\n"},
      {{"--solid", "--solid"}, "ZERB ERR: --solid parameter specified more than once\n"},
      {{"--vdb=1"}, usage_text() + "ZERB ERR: Invalid option: --vdb=1\n"},
  };
  // Unlike the loop above, this one has no branch for a build without the solid library. The
  // clashes must therefore be reported before the lack of the library, or these rows would fail in
  // such a build.
  for (const Bad& b : bad) {
    Parsed p = parse(b.args);
    EXPECT_EQ(p.code, 1) << b.args[0] << " " << b.args.back();
    EXPECT_EQ(p.console, b.console) << b.args[0] << " " << b.args.back();
  }
}

TEST(LongOptions, SimplifyTakesALengthOrAPartOfEachRadius) {
  struct Good {
    std::vector<std::string> args;
    double tolerance;
    bool per_radius;
  };
  // A percent sign turns the number into a part of the radius: 1% is 0.01 and 150% is 1.5, so
  // parts above the whole are allowed.
  const Good good[] = {
      {{"--simplify", "0.002"}, 0.002, false},
      {{"--simplify=1%"}, 0.01, true},
      {{"--simplify", "2.5e-3", "--swc", "--glb"}, 0.0025, false},
      {{"/c1", "/co", "--simplify", "150%"}, 1.5, true},
  };
  for (const Good& g : good) {
    Parsed p = parse(g.args);
    ASSERT_EQ(p.code, -1) << g.args[1] << p.console;
    // Compared within a few units in the last place, because turning a percentage into a fraction
    // may round differently from the literal.
    EXPECT_DOUBLE_EQ(p.settings.simplify, g.tolerance) << g.args[1];
    EXPECT_EQ(p.settings.simplify_per_radius, g.per_radius) << g.args[1];
  }
  // parse({}) ends with the usage, so this reads the value a RunSettings is built with: 0, meaning
  // no simplifying, which can't be typed since 0 is refused.
  EXPECT_EQ(parse({}).settings.simplify, 0.0);
  const std::string kUse =
      "; use a length above 0, as in 0.002, or a part of each radius, as in 1%\n";
  // A number above 0 with at most one percent sign is required, hence "%" alone, "1%%" and "0%".
  // The empty string is passed as a real argument, so it is an invalid value and not a missing
  // one.
  for (const std::string bad : {"0", "-1", "%", "1%%", "x", "1e999", "0%", ""}) {
    Parsed p = parse({"--simplify", bad});
    EXPECT_EQ(p.code, 1) << bad;
    EXPECT_EQ(p.console, "ZERB ERR: Invalid --simplify: '" + bad + "'" + kUse) << bad;
  }
  Parsed so = parse({"/so", "--simplify", "1"});
  EXPECT_EQ(so.console,
            "\nZERB ERR: --simplify cannot be combined with /so: spheres alone make no tube\n");
}

TEST(LongOptions, MixWithClassicOptions) {
  // Long and classic options share one pass: "-i" still takes the next argument between two long
  // options. The checks with only /qt below give the defaults, which show that --exponents and
  // --pov37 made the difference.
  Parsed p = parse({"/qt", "--pov37", "-i", "in.zrb", "--standalone", "/3", "--exponents"});
  ASSERT_EQ(p.code, -1) << p.console;
  EXPECT_EQ(p.settings.format, FORMAT_POV37);
  EXPECT_TRUE(p.settings.standalone);
  EXPECT_TRUE(p.settings.exponents);
  EXPECT_FALSE(parse({"/qt"}).settings.exponents);
  EXPECT_EQ(p.settings.input_name, "in.zrb");
  EXPECT_EQ(p.settings.precision, 3);
  EXPECT_EQ(parse({"/qt"}).settings.format, FORMAT_POVRAY);
}

}  // namespace
}  // namespace zerb

namespace zerb {
namespace {

// Where no option says it, a name's ending does: an input ending in .swc is an SWC
// tree, an output ending in a mesh format's option (.ply, .glb, .obj, .stl) is
// written in it; each says so in a note, and a format option that disagrees with the
// ending is warned of. The notes are kept when a conflict then ends the run.
TEST(LongOptions, NameEndingsChooseWhatNoOptionSays) {
  // The notes are compared word for word. They quote the name and its ending as typed, although
  // the ending is matched in any case, as the "Cell.SwC" and "X.PLY" rows show.
  const std::string kGlbNote = "note: the output name 'x.glb' ends in .glb: it is written as with --glb";
  const std::string kSwcNote = "note: the input name 'cell.swc' ends in .swc: it is read as with --swc";
  const struct {
    std::vector<std::string> args;
    int code;
    std::string console;
    // The formats as numbers: 0 is the default POV-Ray, 1 Vivid, 2 PolyRay, 3 --pov37, and 4 to 7
    // the mesh formats. Rows that end the run hold a 0 that is not compared.
    int format;
    bool swc;
    // The full list in order, the input's note before the output's. An empty list matters as much
    // as a filled one: an option that agrees with the ending, or a name such as "glb" or
    // "x.glb.pov" whose ending chooses nothing, must be silent.
    std::vector<std::string> notes;
  } cases[] = {
      {{"-i", "cell.swc"}, -1, "", 0, true, {kSwcNote}},
      {{"-i", "dir.d/Cell.SwC"}, -1, "", 0, true,
       {"note: the input name 'dir.d/Cell.SwC' ends in .SwC: it is read as with --swc"}},
      {{"--swc", "-i", "cell.swc"}, -1, "", 0, true, {}},
      {{"-i", "cell.swc.zrb"}, -1, "", 0, false, {}},
      // An option that says what the input holds outweighs its name.
      {{"--pdb", "-i", "cell.swc"}, -1, "", 0, false, {}},
      {{"--table", "-i", "cell.swc"}, -1, "", 0, false, {}},
      {{"--xyz", "-i", "a.csv"}, -1, "", 0, false, {}},
      {{"--table", "-i", "1abc.pdb"}, -1, "", 0, false, {}},
      {{"--table", "--xyz"}, 1, "\nZERB ERR: --table cannot be combined with --pdb or --xyz\n", 0,
       false, {}},
      {{"-i", "swc"}, -1, "", 0, false, {}},
      {{"-i", "cell.swc", "--color", "type"}, -1, "", 0, true, {kSwcNote}},
      {{"-o", "x.glb"}, -1, "", 5, false, {kGlbNote}},
      {{"-o", "X.PLY"}, -1, "", 4, false,
       {"note: the output name 'X.PLY' ends in .PLY: it is written as with --ply"}},
      {{"/ob.Obj"}, -1, "", 6, false,
       {"note: the output name 'b.Obj' ends in .Obj: it is written as with --obj"}},
      {{"-o", "a/s.stl"}, -1, "", 7, false,
       {"note: the output name 'a/s.stl' ends in .stl: it is written as with --stl"}},
      {{"-i", "cell.swc", "-o", "x.glb"}, -1, "", 5, true, {kSwcNote, kGlbNote}},
      // The mesh options the ending makes apply.
      {{"-o", "x.glb", "--sides", "12"}, -1, "", 5, false, {kGlbNote}},
      // Every other name keeps the old rule.
      {{"-o", "x.pov"}, -1, "", 0, false, {}},
      {{"-o", "x.glb.pov"}, -1, "", 0, false, {}},
      {{"-o", "x.gltf"}, -1, "", 0, false, {}},
      {{"-o", "glb"}, -1, "", 0, false, {}},
      {{"-o", "x.pov37"}, -1, "", 0, false, {}},
      {{"-o", "-"}, -1, "", 0, false, {}},
      // A format option agrees, or is warned of and written.
      {{"--glb", "-o", "x.glb"}, -1, "", 5, false, {}},
      {{"--ply", "-o", "x.glb"}, -1, "", 4, false,
       {"warning: the output name 'x.glb' ends in .glb, but --ply is given: it is written as "
        "with --ply"}},
      {{"-o", "x.glb", "--pov37"}, -1, "", 3, false,
       {"warning: the output name 'x.glb' ends in .glb, but --pov37 is given: it is written as "
        "with --pov37"}},
      {{"/v", "-o", "x.glb"}, -1, "", 1, false,
       {"warning: the output name 'x.glb' ends in .glb, but /v is given: it is written as with "
        "/v"}},
      {{"-o", "x.glb", "/pr2"}, -1, "", 2, false,
       {"warning: the output name 'x.glb' ends in .glb, but /pr is given: it is written as with "
        "/pr"}},
      // What the ending chose meets the conflicts of its option.
      {{"--standalone", "-o", "x.glb"}, 1, "\nZERB ERR: --standalone cannot be combined with --glb\n",
       0, false, {kGlbNote}},
      {{"-o", "x.stl", "--color", "chain"}, 1,
       "\nZERB ERR: --color cannot be combined with --stl: STL holds no colour\n", 0, false,
       {"note: the output name 'x.stl' ends in .stl: it is written as with --stl"}},
      {{"-i", "cell.swc", "/c"}, 1, "\nZERB ERR: /c cannot be combined with --swc\n", 0, false,
       {kSwcNote}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> views(c.args.begin(), c.args.end());
    // Declared outside the try block so that what was noted before a RunExit can still be
    // compared. The conflict rows depend on this, as they expect both the exit and the note
    // explaining where the format came from.
    std::vector<std::string> notes;
    std::string console;
    int code = -1;
    RunSettings s;
    {
      OutStream out(&console);
      try {
        // Does what parse() does but also asks for the notes, which that helper has no place for.
        s = parse_options(views, out, nullptr, &notes);
      } catch (const RunExit& e) {
        code = e.code;
      }
    }
    const std::string context = c.args[0] + " " + c.args.back();
    EXPECT_EQ(code, c.code) << context;
    EXPECT_EQ(console, c.console) << context;
    EXPECT_EQ(notes, c.notes) << context;
    if (c.code == -1) {
      EXPECT_EQ(s.format, c.format) << context;
      EXPECT_EQ(s.swc, c.swc) << context;
    }
  }
}

// A misspelt long option is answered with the nearest one: within two edits (a swap
// of neighbours is one, the start of an option too), fewer than the name's letters,
// in any case. A known name refused for its value, and what is no long option, has none.
TEST(LongOptions, NearestLongOption) {
  const struct {
    const char* arg;
    // Empty where nothing is to be suggested. "sied" becomes "side" by one swap, and "sides" is a
    // second edit away; "stand" begins "standalone", which counts as one. "--v" begins several
    // options, but one edit is not fewer than its one letter. With "--colour=rgb" only the part
    // before the "=" is compared, while "--pov37=1" names a known option and gets no suggestion.
    const char* nearest;
  } cases[] = {
      {"--colour", "color"},       {"--sied", "sides"},          {"--HELP", "help"},
      {"--exponent", "exponents"}, {"--versions", "version"},    {"--stand", "standalone"},
      {"--colourmap", "colormap"}, {"--min_radius", "min-radius"}, {"--gbl", "glb"},
      {"--pov", "pov37"},          {"--colour=rgb", "color"},    {"--vew", "view"},
      {"--SWC", "swc"},            {"--simplfy", "simplify"},    {"--radius-scal", "radius-scale"},
      {"--v", ""},                 {"--", ""},                   {"--x", ""},
      {"--pov37=1", ""},           {"--swc=1", ""},              {"--zzzzzz", ""},
      {"-colour", ""},             {"colour", ""},               {"--colourful-dots", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_long_option(c.arg), c.nearest) << c.arg;
}

// A molecule's file or a trajectory, chosen by an option or the input's name, and
// the options only they take.
TEST(LongOptions, MoleculeInputsAndTheirOptions) {
  struct Good {
    std::vector<std::string> args;
    bool pdb, xyz;
    double radius, cutoff;
  };
  // The endings .pdb, .ent and .cif all select the same reader, in any case, and a .gz after them
  // is looked past. The name needs a real ending: a bare "cif" selects nothing, nor does
  // "1abc.pdb.zrb", where the last ending counts. Radius 1 and cutoff 0 are the defaults.
  const Good good[] = {
      {{"--pdb"}, true, false, 1.0, 0.0},
      {{"-i", "1abc.PDB"}, true, false, 1.0, 0.0},
      {{"-i", "pdb1abc.ent.gz", "--radius", "2.5"}, true, false, 2.5, 0.0},
      {{"-i", "1abc.cif"}, true, false, 1.0, 0.0},
      {{"-i", "run.xyz", "--bond-cutoff=1.8", "--radius", "0.3"}, false, true, 0.3, 1.8},
      {{"--xyz", "-i", "run.txt"}, false, true, 1.0, 0.0},
      // An option says what the file holds, whatever its name.
      {{"--swc", "-i", "cell.pdb"}, false, false, 1.0, 0.0},
      {{"-i", "cif"}, false, false, 1.0, 0.0},
      {{"-i", "1abc.pdb.zrb"}, false, false, 1.0, 0.0},
  };
  for (const Good& g : good) {
    // parse() asks for no notes, so this also shows that a name's ending selects the input whether
    // or not anyone collects the note about it.
    Parsed p = parse(g.args);
    ASSERT_EQ(p.code, -1) << g.args.back() << p.console;
    EXPECT_EQ(p.settings.pdb, g.pdb) << g.args.back();
    EXPECT_EQ(p.settings.xyz, g.xyz) << g.args.back();
    EXPECT_EQ(p.settings.radius, g.radius) << g.args.back();
    EXPECT_EQ(p.settings.bond_cutoff, g.cutoff) << g.args.back();
  }
  struct Bad {
    std::vector<std::string> args;
    std::string console;
  };
  // An input chosen by its name meets the same refusals as one chosen by an option, as the a.xyz
  // row shows. Colour by value is refused for --xyz, but for --pdb only rgb is, since a PDB atom
  // has a B-factor to colour by.
  const Bad bad[] = {
      {{"--radius", "2"},
       "\nZERB ERR: --radius needs --pdb or --xyz: a dot file gives each dot's radius\n"},
      {{"--pdb", "--bond-cutoff", "2"}, "\nZERB ERR: --bond-cutoff needs --xyz\n"},
      {{"--xyz", "--radius", "0"},
       "ZERB ERR: Invalid --radius: '0'; use a number above 0, as in 1.5\n"},
      {{"--xyz", "--bond-cutoff", "-1"},
       "ZERB ERR: Invalid --bond-cutoff: '-1'; use a length above 0, as in 2.5\n"},
      {{"--swc", "--pdb"},
       "\nZERB ERR: --swc, --pdb and --xyz cannot be combined: each names what the input "
       "holds\n"},
      {{"--pdb", "--color", "rgb"},
       "\nZERB ERR: --color rgb cannot be combined with --pdb or --xyz: their atoms hold no "
       "colour values\n"},
      {{"-i", "a.xyz", "--color", "value"},
       "\nZERB ERR: --color value cannot be combined with --xyz: XYZ lines hold no colour "
       "values\n"},
      {{"--xyz", "--color", "type"}, "\nZERB ERR: --color type needs --swc or --pdb\n"},
  };
  for (const Bad& b : bad) {
    Parsed p = parse(b.args);
    EXPECT_EQ(p.code, 1) << b.args[0];
    EXPECT_EQ(p.console, b.console) << b.args[0];
  }
}

}  // namespace
}  // namespace zerb
