// The page of --html: its escaping and base64, the mesh it embeds, the options it
// takes, and every example's page opened in headless Chromium (tests/html_pages.js).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_formats/glb_compressed_format.h"
#include "process_util.h"
#include "stdio_util.h"
#include "web/page_writer.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::run_process;
using testing::run_zerb_binary;
using testing::find_program;
using testing::node_modules;
using testing::TempDir;

TEST(HtmlText, MarkupBecomesReferencesAndBadBytesAReplacement) {
  struct Case {
    std::string text, html;
  };
  const Case cases[] = {
      {"plain name.zrb", "plain name.zrb"},
      {"</title><script>alert(1)</script>",
       "&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
      {"line\nend\t\x7f", "line?end??"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
      // Latin-1, a lone continuation, a cut sequence, an overlong form, a surrogate.
      {"caf\xe9", "caf&#xFFFD;"},
      {"\x80x", "&#xFFFD;x"},
      {"\xe2\x82", "&#xFFFD;&#xFFFD;"},
      {"\xc0\xaf", "&#xFFFD;&#xFFFD;"},
      {"\xed\xa0\x80", "&#xFFFD;&#xFFFD;&#xFFFD;"},
  };
  for (const Case& c : cases) EXPECT_EQ(html_text(c.text), c.html) << c.text;
}

TEST(Base64, PadsTheLastGroup) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const Case& c : cases) {
    std::string text;
    append_base64(text, reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(text, c.text) << c.bytes;
  }
}

std::string example_path(const std::string& name) {
  return std::string(ZERB_SOURCE_DIR) + "/examples/" + name;
}

// The text between the opening tag that starts with `open` and the next "</script>".
std::string script_text(const std::string& page, const std::string& open) {
  const size_t at = page.find(open);
  if (at == std::string::npos) return "";
  const size_t start = page.find('>', at) + 1;
  return page.substr(start, page.find("</script>", start) - start);
}

std::string decode_base64(const std::string& text) {
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t v = alphabet.find(c);
    if (v == std::string::npos) continue;
    bits = bits << 6 | static_cast<uint32_t>(v);
    if (++count % 4 == 0) {
      for (int shift : {16, 8, 0}) bytes += static_cast<char>((bits >> shift) & 255);
    }
  }
  if (count % 4 == 3) bytes += {static_cast<char>(bits >> 10), static_cast<char>(bits >> 2)};
  if (count % 4 == 2) bytes += static_cast<char>(bits >> 4);
  return bytes;
}

// The mesh a page embeds is the GLB that --glb --compress writes with the same
// options (the plain one in a build without meshoptimizer), byte for byte, however
// many reads of the mesh it took (the neuron's compressed GLB is several).
TEST(HtmlPage, EmbedsTheGlbOfTheSameOptions) {
  TempDir dir;
  const std::vector<std::vector<std::string>> option_sets = {
      {"-i", example_path("helix.zrb")},
      {"-i", example_path("helix.zrb"), "--sides", "5", "--color", "chain", "/b"},
      {"-i", example_path("chains.zrb"), "/m", "/so"},
      {"-i", example_path("neuron.swc"), "--color", "type", "--simplify", "1%"},
      {"-i", example_path("short_chain.zrb"), "/bo"},
  };
  for (const auto& options : option_sets) {
    const std::string what = options[1].substr(options[1].rfind('/') + 1) + " " +
                             (options.size() > 2 ? options[2] : "");
    std::vector<std::string> html = options, glb = options;
    html.insert(html.end(), {"/qt", "--html", "-o", "p.html"});
    glb.insert(glb.end(), {"/qt", "--glb", "-o", "p.glb"});
    if (glb_compression_built_in()) glb.push_back("--compress");
    ASSERT_EQ(run_zerb_binary(html, dir.path()).exit_code, 0) << what;
    ASSERT_EQ(run_zerb_binary(glb, dir.path()).exit_code, 0) << what;
    const std::string page = read_file(dir.file("p.html"));
    EXPECT_EQ(decode_base64(script_text(page, "<script type=\"application/octet-stream\"")),
              read_file(dir.file("p.glb")))
        << what;
  }
}

// Outside text never becomes markup: a title of tags stays the title's text, and the
// page keeps its three scripts, the executable one the last.
TEST(HtmlPage, TheTitleIsTextWhateverItHolds) {
  TempDir dir;
  const std::string name = "</title><script>alert(1)</script>";
  ASSERT_EQ(run_zerb_binary({"/qt", "--html", "-i", example_path("ring.zrb"), "/c", "/n" + name,
                             "-o", "p.html"},
                            dir.path())
                .exit_code,
            0);
  const std::string page = read_file(dir.file("p.html"));
  size_t scripts = 0;
  for (size_t at = page.find("<script"); at != std::string::npos;
       at = page.find("<script", at + 1)) {
    ++scripts;
  }
  EXPECT_EQ(scripts, 3u);
  EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>"),
            std::string::npos);
  // Without /n, the input's file name.
  ASSERT_EQ(run_zerb_binary({"/qt", "--html", "-i", example_path("ring.zrb"), "-o", "q.html"},
                            dir.path())
                .exit_code,
            0);
  EXPECT_NE(read_file(dir.file("q.html")).find("<title>ring.zrb</title>"), std::string::npos);
  testing::StdioRun piped;
  piped.args = {"/qt", "--html", "-i", "-", "-o", "r.html"};
  piped.dir = dir.path();
  piped.stdin_path = example_path("ring.zrb");
  ASSERT_EQ(testing::run_zerb_stdio(piped).exit_code, 0);
  EXPECT_NE(read_file(dir.file("r.html")).find("<title>standard input</title>"),
            std::string::npos);
}

// The neuron's page, compressed mesh, viewer and decoder, is at most a third of its
// plain GLB.
TEST(HtmlPage, TheNeuronsPageIsAThirdOfItsPlainGlb) {
  if (!glb_compression_built_in()) GTEST_SKIP() << "the page holds the plain GLB in this build";
  TempDir dir;
  for (const char* format : {"--html", "--glb"}) {
    ASSERT_EQ(run_zerb_binary({"/qt", format, "-i", example_path("neuron.swc"), "-o",
                               std::string("n.") + (format + 2)},
                              dir.path())
                  .exit_code,
              0);
  }
  const auto page = std::filesystem::file_size(dir.file("n.html"));
  const auto glb = std::filesystem::file_size(dir.file("n.glb"));
  EXPECT_LE(page * 3, glb) << page << " against " << glb;
}

// The page is chosen by its option alone: a name ending in .html still gets the
// classic scene, as it always did; --sides, --simplify and --color go with it.
TEST(HtmlPage, ChosenByItsOptionAloneWithTheMeshOptions) {
  TempDir dir;
  ASSERT_EQ(run_zerb_binary({"/qt", "-i", example_path("ring.zrb"), "-o", "s.html"}, dir.path())
                .exit_code,
            0);
  EXPECT_TRUE(read_file(dir.file("s.html")).starts_with("/*---")) << "not the classic scene";
  const std::vector<std::vector<std::string>> taken = {
      {"--sides", "6"}, {"--simplify", "0.1"}, {"--color", "chain"}, {"--color", "value"}};
  for (const auto& extra : taken) {
    std::vector<std::string> args = {"/qt", "--html", "-i", example_path("colors.zrb"), "-o",
                                     "t.html"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = run_zerb_binary(args, dir.path());
    EXPECT_EQ(r.exit_code, 0) << extra[0] << r.output;
    EXPECT_TRUE(read_file(dir.file("t.html")).starts_with("<!DOCTYPE html>")) << extra[0];
  }
}

// The mesh waits in a temporary file: where none can be made, the message names the
// folder and the page that was there stays as it was.
TEST(HtmlPage, NoTemporaryFileKeepsTheOldPage) {
  TempDir dir;
  testing::write_file(dir.file("p.html"), "old page\n");
  testing::StdioRun run;
  run.args = {"/qt", "--html", "-i", example_path("ring.zrb"), "-o", "p.html"};
  run.dir = dir.path();
  run.env = {"TMPDIR=" + dir.file("absent")};
  const auto r = testing::run_zerb_stdio(run);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerb: cannot create a temporary file in folder '" + dir.file("absent") +
                       "': No such file or directory\n");
  EXPECT_EQ(read_file(dir.file("p.html")), "old page\n");
}

// ---- In the browser.

// One number of a JSON line that html_pages.js printed: "key":N after `after`.
double json_number(const std::string& line, const std::string& after, const std::string& key) {
  const size_t from = line.find("\"" + after + "\":");
  const size_t at = line.find("\"" + key + "\":", from == std::string::npos ? 0 : from);
  if (from == std::string::npos || at == std::string::npos) return -1;
  return std::atof(line.c_str() + at + key.size() + 3);
}

struct Box {
  double width, height, left, right, top, bottom, sum;
};

Box box_of(const std::string& line, const std::string& which) {
  const auto n = [&](const char* key) { return json_number(line, which, key); };
  return {n("width"), n("height"), n("left"), n("right"), n("top"), n("bottom"), n("sum")};
}

// The value range's ends as the standalone scene writes them ("// Colours: the colour
// map M, its first colour for LO and below, its last for HI and above"): "LO HI".
std::string standalone_range(const TempDir& dir, const std::vector<std::string>& options) {
  std::vector<std::string> args = options;
  args.insert(args.end(), {"/qt", "--standalone", "-o", "range.pov"});
  EXPECT_EQ(run_zerb_binary(args, dir.path()).exit_code, 0);
  std::istringstream lines(read_file(dir.file("range.pov")));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("// Colours:")) continue;
    const auto word_after = [&](size_t from) {
      const size_t at = line.find(" for ", from) + 5;
      return line.substr(at, line.find(' ', at) - at);
    };
    const std::string low = word_after(0);
    const std::string high = word_after(line.find(" its last"));
    return low + " " + high;
  }
  return "";
}

// The page with its GLB's JSON changed from `from` to `to` (the first place), the
// chunk lengths made good again.
std::string page_with_json_changed(const std::string& page, const std::string& from,
                                   const std::string& to) {
  const std::string open = "<script type=\"application/octet-stream\" id=\"zerb-mesh\">";
  const size_t start = page.find(open) + open.size();
  const size_t end = page.find("</script>", start);
  const std::string glb = decode_base64(page.substr(start, end - start));
  const auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(glb[at + i]);
    return v;
  };
  const auto put32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 255);
  };
  std::string json = glb.substr(20, u32(12));
  const size_t at = json.find(from);
  if (at == std::string::npos) return "";
  json.replace(at, from.size(), to);
  while (json.size() % 4 != 0) json += ' ';
  const std::string bin = glb.substr(20 + u32(12));
  std::string out = glb.substr(0, 8);
  put32(out, static_cast<uint32_t>(20 + json.size() + bin.size()));
  put32(out, static_cast<uint32_t>(json.size()));
  out += glb.substr(16, 4) + json + bin;
  std::string text;
  append_base64(text, reinterpret_cast<const unsigned char*>(out.data()), out.size());
  return page.substr(0, start) + "\n" + text + "\n" + page.substr(end);
}

TEST(HtmlBrowser, EveryExampleShowsWholeTurnsZoomsAndStaysOffline) {
  TempDir dir;
  const std::string node = find_program(dir, "node");
  std::string chromium = std::getenv("ZERB_CHROMIUM") ? std::getenv("ZERB_CHROMIUM") : "";
  if (chromium.empty()) chromium = find_program(dir, "chromium");
  const std::string modules = node_modules();
  if (node.empty() || chromium.empty() ||
      !std::filesystem::exists(modules + "/puppeteer-core")) {
    GTEST_SKIP() << "needs node, Debian's chromium and puppeteer-core (apt-get install chromium; "
                    "npm install --prefix ~/.cache/zerb puppeteer-core; .ci/run does both)";
  }
  struct Page {
    std::string name;
    std::vector<std::string> options;
    std::string legend;  // what the legend's text holds, where there is one
    std::string paint = "";  // and its colours as the page painted them
    std::string repack_of = "";  // the page whose mesh html_repack.js packs again
  };
  std::vector<Page> pages;
  for (const auto& e : std::filesystem::directory_iterator(ZERB_SOURCE_DIR "/examples")) {
    const std::string file = e.path().filename().string();
    if (!file.ends_with(".zrb") && !file.ends_with(".swc")) continue;
    const std::string stem = e.path().stem().string();
    std::vector<std::string> options = {"-i", e.path().string()};
    if (stem == "ring") options.push_back("/c");
    if (stem == "chains" || stem == "colors") options.push_back("/m");
    pages.push_back({stem, options, ""});
  }
  std::sort(pages.begin(), pages.end(),
            [](const Page& a, const Page& b) { return a.name < b.name; });
  const std::vector<std::string> value = {"-i", example_path("colors.zrb"), "/m", "--color",
                                          "value", "--colormap", "magma"};
  pages.push_back({"value", value, "magma " + standalone_range(dir, value)});
  pages.push_back({"value_range", {"-i", example_path("colors.zrb"), "/m", "--color", "value",
                                   "--range", "-0.25:1.5"}, "viridis -0.25 1.5",
                   // viridis's first and last colours
                   "\"barEnds\":[[68,1,84],[253,231,37]]"});
  pages.push_back({"types", {"-i", example_path("neuron.swc"), "--color", "type"},
                   "soma axon basal dendrite apical dendrite",
                   "\"swatches\":[\"rgb(221, 204, 119)\",\"rgb(68, 119, 170)\","
                   "\"rgb(204, 102, 119)\",\"rgb(170, 68, 153)\"]"});
  pages.push_back({"simplified", {"-i", example_path("spiral.zrb"), "--simplify", "2%",
                                  "--sides", "8"}, ""});
  pages.push_back({"solid", {"-i", example_path("helix.zrb"), "--solid"}, ""});
  // A mesh of several chunks, each under a node of its own, all along a long wave: the
  // first frame fills the page only with every chunk drawn where its node puts it.
  std::string wave;
  for (int i = 0; i < 4000; ++i) {
    const double t = i * 0.02;
    wave += std::to_string(t) + " " + std::to_string(std::sin(3 * t)) + " " +
            std::to_string(std::cos(2 * t)) + " 0.3\n";
  }
  testing::write_file(dir.file("wave.zrb"), wave);
  pages.push_back({"chunks", {"-i", dir.file("wave.zrb")}, ""});
  // The neuron's mesh packed as another writer might, with the extension's other
  // modes and filters: drawn as zerb's own.
  const bool repack = std::filesystem::exists(modules + "/meshoptimizer") &&
                      glb_compression_built_in();
  if (repack) {
    const Page& types = *std::find_if(pages.begin(), pages.end(),
                                      [](const Page& p) { return p.name == "types"; });
    pages.push_back({"repacked", {}, types.legend, types.paint, "types"});
  } else {
    std::cerr << "meshoptimizer's package is not installed (npm install --prefix ~/.cache/zerb "
                 "meshoptimizer; .ci/run does): no page packed otherwise is shown\n";
  }
  std::vector<std::string> args = {std::string(ZERB_SOURCE_DIR) + "/tests/html_pages.js", modules,
                                   chromium};
  for (const Page& p : pages) {
    args.push_back(dir.file(p.name + ".html"));
    if (!p.repack_of.empty()) {
      const auto r = run_process(node, {std::string(ZERB_SOURCE_DIR) + "/tests/html_repack.js",
                                        modules, dir.file(p.repack_of + ".html"),
                                        dir.file(p.name + ".html")},
                                 dir.path());
      ASSERT_EQ(r.exit_code, 0) << p.name << r.output;
      continue;
    }
    std::vector<std::string> run = p.options;
    run.insert(run.end(), {"/qt", "--html", "-o", p.name + ".html"});
    const auto r = run_zerb_binary(run, dir.path());
    ASSERT_EQ(r.exit_code, 0) << p.name << r.output;
  }
  if (glb_compression_built_in()) {
    const std::string mesh = decode_base64(script_text(
        read_file(dir.file("chunks.html")), "<script type=\"application/octet-stream\""));
    size_t meshes = 0;
    for (size_t at = mesh.find("\"primitives\""); at != std::string::npos;
         at = mesh.find("\"primitives\"", at + 1)) {
      ++meshes;
    }
    EXPECT_GE(meshes, 2u) << "the wave is one chunk: make it longer";
  }
  // Meshes the viewer cannot show, each named in the page's message: the ring's page
  // with its GLB's JSON changed.
  struct Refusal {
    std::string from, to, message;
  };
  const std::vector<Refusal> refusals = {
      {"\"extensionsRequired\":[", "\"extensionsRequired\":[\"EXT_other\",",
       "the mesh needs EXT_other, which this viewer lacks"},
      {"\"filter\":\"OCTAHEDRAL\"", "\"filter\":\"constructor\"",
       "buffer view 1 is packed as ATTRIBUTES by constructor with a stride of 4, which "
       "EXT_meshopt_compression does not allow"},
      {"\"filter\":\"OCTAHEDRAL\"", "\"filter\":\"QUATERNION\"",
       "buffer view 1 is packed as ATTRIBUTES by QUATERNION with a stride of 4, which "
       "EXT_meshopt_compression does not allow"},
      {"\"mode\":\"TRIANGLES\"", "\"mode\":\"INDICES\"",
       "buffer view 2 does not unpack (Assertion failed)"},
  };
  const size_t shown = args.size();
  if (glb_compression_built_in()) {
    const std::string ring = read_file(dir.file("ring.html"));
    for (size_t i = 0; i < refusals.size(); ++i) {
      const std::string bad = page_with_json_changed(ring, refusals[i].from, refusals[i].to);
      ASSERT_NE(bad, "") << refusals[i].from;
      const std::string name = dir.file("refused" + std::to_string(i) + ".html");
      testing::write_file(name, bad);
      args.push_back(name);
    }
  }
  const auto r = run_process(node, args, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::istringstream lines(r.output);
  size_t seen = 0;
  std::map<std::string, Box> firsts;
  for (std::string line; seen < pages.size() && std::getline(lines, line);) {
    const Page& p = pages[seen++];
    EXPECT_NE(line.find("\"failed\":\"\""), std::string::npos) << p.name << line;
    const Box first = box_of(line, "first");
    firsts[p.name] = first;
    if (!p.repack_of.empty()) {
      const Box& was = firsts[p.repack_of];
      const std::pair<double, double> ends[] = {{first.left, was.left}, {first.right, was.right},
                                                {first.top, was.top}, {first.bottom, was.bottom}};
      for (const auto& [is, then] : ends) {
        EXPECT_NEAR(is, then, 1) << p.name << " is not drawn where " << p.repack_of << " is";
      }
    }
    // Inside the canvas with a margin, and filling it up to the margins in one
    // direction at least.
    EXPECT_GT(first.left, 0) << p.name << line;
    EXPECT_GT(first.top, 0) << p.name << line;
    EXPECT_LT(first.right, first.width - 1) << p.name << line;
    EXPECT_LT(first.bottom, first.height - 1) << p.name << line;
    const double across = (first.right - first.left + 1) / first.width;
    const double upward = (first.bottom - first.top + 1) / first.height;
    EXPECT_GT(std::max(across, upward), 0.8) << p.name << line;
    EXPECT_NE(box_of(line, "dragged").sum, first.sum) << p.name << " a drag changed nothing";
    EXPECT_EQ(box_of(line, "framedAgain").sum, first.sum) << p.name << " not framed again";
    const Box zoomed = box_of(line, "zoomed");
    EXPECT_GT((zoomed.right - zoomed.left) * (zoomed.bottom - zoomed.top),
              (first.right - first.left) * (first.bottom - first.top))
        << p.name << " the wheel did not zoom in";
    const Box pinched = box_of(line, "pinched");
    EXPECT_GT((pinched.right - pinched.left) * (pinched.bottom - pinched.top),
              (first.right - first.left) * (first.bottom - first.top))
        << p.name << " a pinch did not zoom in";
    EXPECT_NE(line.find("\"messages\":[]"), std::string::npos) << p.name << line;
    EXPECT_NE(line.find("\"requests\":[]"), std::string::npos) << p.name << line;
    if (!p.legend.empty()) {
      EXPECT_NE(line.find("\"text\":\"" + p.legend + "\""), std::string::npos)
          << p.name << ": " << p.legend << "\n" << line;
      EXPECT_NE(line.find(p.paint), std::string::npos) << p.name << ": " << p.paint;
    } else {
      EXPECT_NE(line.find("\"legend\":null"), std::string::npos) << p.name << line;
    }
  }
  EXPECT_EQ(seen, pages.size()) << r.output;
  for (size_t i = 0; i + shown < args.size(); ++i) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << r.output;
    EXPECT_NE(line.find("\"failed\":\"The object cannot be shown: " + refusals[i].message +
                        ".\""),
              std::string::npos)
        << refusals[i].to << "\n" << line;
  }
}

}  // namespace
}  // namespace zerb
