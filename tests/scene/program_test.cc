// glyphscene end to end: the built program on the sample scenes of
// tests/data and on scenes glyphray makes from small fonts, checked with
// POV-Ray and admesh and against the scene files themselves.
#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/posix_support.h"
#include "scene/mesh_test_support.h"
#include "scene/program_support.h"
#include "scene/scene_test_support.h"

namespace glyphray {
namespace {

using posix_test::exists;
using posix_test::readFile;
using posix_test::TempDir;
using posix_test::writeFile;
using scene_test::linesOf;
using scene_test::sampleScene;

using RunResult = posix_test::ProgramRun;
using namespace scene_test;

// The primitives of each declared object and its scale, as numbers in the
// order written: read from a scene file and from a POV-Ray file with two
// small readers of their own, so that the two can be compared.
using Geometry = std::map<std::string, std::vector<std::pair<std::string, std::vector<double>>>>;

// Every number in `text`, in order ("-0.5", "12", "1.2500000").
std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> values;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    const bool minus = text[i] == '-' && i + 1 < text.size() &&
                       std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
    if (!digit && !minus) continue;
    char* end = nullptr;
    values.push_back(std::strtod(text.c_str() + i, &end));
    i = static_cast<std::size_t>(end - text.c_str()) - 1;
  }
  return values;
}

Geometry sceneGeometry(const std::string& dat) {
  Geometry geometry;
  std::string glyph;
  for (const std::string& line : linesOf(dat)) {
    if (line.rfind("DECLARE ", 0) == 0) glyph = line.substr(8, 7);
    std::string kind = line.find("SPHERE <") != std::string::npos         ? "sphere"
                       : line.find("QUADRIC Sphere") != std::string::npos ? "dot"
                       : line.find("TRIANGLE <") != std::string::npos     ? "triangle"
                       : line.find("SCALE <") != std::string::npos        ? "scale"
                                                                          : "";
    if (kind.empty()) continue;
    std::string body = line;
    if (kind == "dot") {
      // SCALE first or TRANSLATE first: the numbers as scale, then move.
      std::size_t scale = line.find("SCALE<"), move = line.find("TRANSLATE<");
      body = line.substr(scale, line.find('>', scale) - scale) + " " +
             line.substr(move, line.find('>', move) - move) + (scale < move ? " s" : " t");
      kind += scale < move ? "-scale-first" : "-move-first";
    }
    geometry[glyph].push_back({kind, numbersIn(body)});
  }
  return geometry;
}

Geometry povGeometry(const std::string& pov) {
  Geometry geometry;
  std::string glyph;
  std::size_t start = 0;
  while (start < pov.size()) {
    std::size_t end = pov.find('\n', start);
    if (end == std::string::npos) end = pov.size();
    std::string line = pov.substr(start, end - start);
    start = end + 1;
    if (line.rfind("#declare Char_", 0) == 0) glyph = line.substr(9, 7);
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line.rfind("//", first) == first) continue;
    std::string body = line.substr(first);
    std::string kind;
    if (body.rfind("triangle", 0) == 0) kind = "triangle";
    if (body.rfind("sphere", 0) == 0) kind = "sphere";
    if (body.rfind("scale", 0) == 0) kind = "scale";
    if (kind.empty()) continue;
    std::vector<double> numbers = numbersIn(body);
    if (body.find("sphere{<0,0,0>,1 ") == 0 || body.find("sphere { <0, 0, 0>, 1 ") == 0) {
      // A unit sphere moved and scaled: a dot.
      std::size_t scale = body.find("scale"), move = body.find("translate");
      numbers.erase(numbers.begin(), numbers.begin() + 4);
      if (scale > move) std::rotate(numbers.begin(), numbers.begin() + 3, numbers.end());
      kind = scale < move ? "dot-scale-first" : "dot-move-first";
    }
    geometry[glyph].push_back({kind, numbers});
  }
  return geometry;
}

// Runs POV-Ray on `scene` in `dir`, small; true when it parses and renders.
bool povrayRenders(const TempDir& dir, const std::string& scene, std::string* log) {
  RunResult run = runIn(dir.path(), "/usr/bin/povray",
                        {"+I" + scene, "+Ocheck.png", "+W40", "+H30", "-D", "-P", "+FN"});
  *log = run.out + run.err;
  return run.status == 0 && exists(dir / "check.png");
}

class GlyphsceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int mode = 0; mode < 4; ++mode) {
      writeFile(dir_ / ("sample" + std::to_string(mode) + ".dat"), sampleScene(mode));
    }
  }
  // glyphray run on `font` (bytes) in `mode`; the scene file's name.
  std::string convert(const std::string& font, int mode) {
    writeFile(dir_ / "FONT.FNT", font);
    RunResult run = runIn(dir_.path(), GLYPHRAY_BINARY, {"-" + std::to_string(mode), "font"});
    EXPECT_EQ(run.status, 0) << run.out;
    return "FONT.dat";
  }
  TempDir dir_;
};

TEST_F(GlyphsceneTest, EveryModeGivesIncludeSceneAndPicture) {
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    const std::string name = "sample" + std::to_string(mode);
    // A blank in the picture's name, which POV-Ray's options cannot take.
    RunResult run =
        glyphscene(dir_, {name + ".dat", "BAD FACE", "-o", name + ".inc", "-o", name + ".pov", "-o",
                          name + " picture.png", "-W", "200", "-H", "80"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    // The translated geometry is the scene file's, primitive for primitive.
    const std::string dat = sampleScene(mode);
    const Geometry expected = sceneGeometry(dat);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(povGeometry(*readFile(dir_ / (name + ".inc"))), expected);
    // The scene declares each of the six letters once and places seven.
    const std::string pov = *readFile(dir_ / (name + ".pov"));
    EXPECT_EQ(countOf(pov, "#declare Glyph_"), 6u);
    EXPECT_EQ(countOf(pov, "object { Glyph_"), 7u);

    // The include works in a scene of its own, which needs nothing else.
    writeFile(dir_ / "use.pov", "#include \"" + name +
                                    ".inc\"\ncamera { location <20, 5, -60> look_at <20, 5, 0> }\n"
                                    "light_source { <0, 50, -50> color rgb 1 }\n"
                                    "object { Char_41 } object { Char_46 translate x * 10 }\n");
    std::string log;
    EXPECT_TRUE(povrayRenders(dir_, "use.pov", &log)) << log;
    EXPECT_TRUE(povrayRenders(dir_, name + ".pov", &log)) << log;

    std::optional<Image> image = decodePng(*readFile(dir_ / (name + " picture.png")));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 200);
    EXPECT_EQ(image->height, 80);
    auto [left, right] = redSpan(*image);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 0.15);
    EXPECT_GT(right, 0.85);
  }
  // Nothing but the outputs is left behind.
  RunResult hidden =
      runIn(dir_.path(), "/bin/sh", {"-c", "ls -a | grep '^\\.' | grep -v '^\\.\\.\\?$' || true"});
  EXPECT_EQ(hidden.out, "");
}

TEST_F(GlyphsceneTest, BoxMeshIsACleanSolidOfTheLitPixels) {
  // Two glyphs of 16 x 3 pixels: pixels that meet across a byte border
  // (x = 8 and 9), pixels that meet only along an edge (a diagonal), and
  // A's right column against B's left one in the text "AB".
  const std::string glyphs =
      std::string("\xFF\xFF\x80\x01\x40\x03", 6) + std::string("\x80\x00\x81\x80\xC0\xC0", 6);
  const std::string scene = convert(posix_test::fontFile(2, 65, 16, 3, 6, glyphs), 3);
  RunResult run = glyphscene(dir_, {scene, "AB", "-o", "ab.stl", "-o", "ab.obj"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, double> report = admesh(dir_, "ab.stl");
  for (const char* repair : {"Edges fixed", "Facets removed", "Facets added", "Facets reversed",
                             "Backwards edges", "Normals fixed", "Degenerate facets"}) {
    ASSERT_EQ(report.count(repair), 1u) << repair;
    EXPECT_EQ(report[repair], 0) << repair;
  }
  // Lit pixels counted from the font's bits: 16 + 2 + 3 and 1 + 3 + 4,
  // and the post a quarter pixel wide that joins A's two pixels meeting at
  // a corner: half its square lies outside them.
  const double scale = 10.0 / 3;
  const double volume = (29 + 1.0 / 32) * scale * scale * scale;
  EXPECT_NEAR(report["Volume"], volume, 1e-5 * volume);
  // A's body with B's left column and A's pixel joined at the corner; B's
  // island at the byte border.
  EXPECT_EQ(report["Number of parts"], 2);
  EXPECT_EQ(scene_test::unmatchedEdges(stlTriangles(*readFile(dir_ / "ab.stl"))), 0);

  // The sample scene: letters that touch, a blank between words.
  run = glyphscene(dir_, {"sample3.dat", "BAD CAFE", "-o", "sample.stl"});
  ASSERT_EQ(run.status, 0) << run.err;
  report = admesh(dir_, "sample.stl");
  EXPECT_EQ(report["Edges fixed"] + report["Facets reversed"] + report["Backwards edges"], 0);
  // The two words' pixels and posts, from the font's own bits.
  const std::string sample = *readFile(std::string(GLYPHRAY_SOURCE_DIR) + "/examples/SAMPLE.FNT");
  double units = 0;
  for (const char* word : {"BAD", "CAFE"}) {
    auto [pixels, posts] = pixelsAndPosts(sample, word);
    units += static_cast<double>(pixels) + static_cast<double>(posts) / 32;
  }
  EXPECT_NEAR(report["Volume"], units * 1.953125, 1e-5 * units * 1.953125);
}

// The three steps a user takes, on a real console font: glyphfont makes
// the .fnt, glyphray the scene file in every mode, glyphscene the include,
// the scene, the picture and, for boxes, a mesh whose volume is the lit
// pixels of the .fnt's own bits.
TEST_F(GlyphsceneTest, RealConsoleFontThroughAllThreePrograms) {
  const std::string font = "/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz";
  if (!exists(font)) GTEST_SKIP() << font << " missing (Debian console-setup-linux)";
  RunResult run = runIn(dir_.path(), GLYPHFONT_BINARY, {font, "TERM.fnt"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string fnt = *readFile(dir_ / "TERM.fnt");
  ASSERT_EQ(fnt.size(), 7u + 256 * 16);

  const auto [litPixels, posts] = pixelsAndPosts(fnt, "Hello");
  ASSERT_GT(litPixels, 100);

  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    run = runIn(dir_.path(), GLYPHRAY_BINARY, {"-" + std::to_string(mode), "term"});
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> args = {"TERM.dat", "Hello",    "-o", "term.inc", "-o", "term.pov",
                                     "-o",       "term.png", "-W", "160",      "-H", "60"};
    if (mode == 3) args.insert(args.end(), {"-o", "term.stl"});
    run = glyphscene(dir_, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(povGeometry(*readFile(dir_ / "term.inc")),
              sceneGeometry(*readFile(dir_ / "TERM.dat")));
    std::string log;
    EXPECT_TRUE(povrayRenders(dir_, "term.pov", &log)) << log;
    std::optional<Image> image = decodePng(*readFile(dir_ / "term.png"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 160);
    EXPECT_EQ(image->height, 60);
    // The font's glyphs have blank columns at both sides of their cells.
    auto [left, right] = redSpan(*image);
    EXPECT_LT(left, 0.2);
    EXPECT_GT(right, 0.8);
  }
  std::map<std::string, double> report = admesh(dir_, "term.stl");
  for (const char* repair : {"Edges fixed", "Facets removed", "Facets added", "Facets reversed",
                             "Backwards edges", "Normals fixed", "Degenerate facets"}) {
    EXPECT_EQ(report[repair], 0) << repair;
  }
  const double volume =
      (static_cast<double>(litPixels) + static_cast<double>(posts) / 32) * 0.625 * 0.625 * 0.625;
  EXPECT_NEAR(report["Volume"], volume, 1e-5 * volume);
}

TEST_F(GlyphsceneTest, BlankGlyphsAndLinesOfTextRender) {
  // A's one lit pixel, B blank: B still declares an object POV-Ray takes.
  const std::string scene =
      convert(posix_test::fontFile(2, 65, 8, 8, 8, std::string("\x80") + std::string(15, '\0')), 3);
  RunResult run = glyphscene(
      dir_, {scene, "AB\nBA", "-o", "blank.inc", "-o", "blank.png", "-W", "120", "-H", "90"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      readFile(dir_ / "blank.inc")->find("#declare Char_42 = object {  // {B}\n  union {\n  }"),
      std::string::npos);
  writeFile(dir_ / "use.pov",
            "#include \"blank.inc\"\ncamera { location <5, 5, -40> look_at <5, 5, 0> }\n"
            "object { Char_42 } object { Char_41 }\n");
  std::string log;
  EXPECT_TRUE(povrayRenders(dir_, "use.pov", &log)) << log;
  std::optional<Image> image = decodePng(*readFile(dir_ / "blank.png"));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 120);
  EXPECT_EQ(image->height, 90);
}

TEST_F(GlyphsceneTest, ReportsErrorsAndLeavesOutputsAsTheyWere) {
  writeFile(dir_ / "keep.inc", "old");
  auto failsWith = [&](const std::vector<std::string>& args, int status,
                       const std::string& message) {
    SCOPED_TRACE(message);
    RunResult run = glyphscene(dir_, args);
    EXPECT_EQ(run.status, status);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(*readFile(dir_ / "keep.inc"), "old");
  };
  // A line glyphray would not write.
  std::vector<std::string> lines = linesOf(sampleScene(0));
  lines[6] = "          SPHERE < 4  7 0> 0.5";
  writeFile(dir_ / "bad.dat", scene_test::joinLines(lines));
  failsWith({"bad.dat", "A", "-o", "keep.inc", "-o", "new.stl"}, 1,
            "glyphscene: bad.dat:7: a primitive line as glyphray writes it");
  EXPECT_FALSE(exists(dir_ / "new.stl"));

  // Numbers too wide for their fields: Y-size 1 (the scale), and a sphere
  // at x = 100.
  const std::string tall = convert(posix_test::fontFile(1, 65, 8, 1, 1, "\x80"), 0);
  failsWith({tall, "-o", "keep.inc"}, 1, "the number \"%10.0000000\" was too wide");
  std::string wide(26, '\0');
  wide[12] = '\x10';  // x = 100 in the top row
  const std::string far = convert(posix_test::fontFile(1, 65, 104, 2, 26, wide), 0);
  failsWith({far, "-o", "keep.inc"}, 1, "FONT.dat:7: the number \"%100\" was too wide");

  failsWith({"sample0.dat", "A€ŝx€", "-o", "keep.inc"}, 1,
            "TEXT: characters with no code in cp437: '€' (U+20AC) at line 1, column 2, 'ŝ' "
            "(U+015D) at line 1, column 3\n");
  failsWith({"sample0.dat", "A", "-o", "keep.inc", "-o", "sample0.dat.inc", "-o", "./sample0.dat"},
            2, "cannot tell what to write to './sample0.dat'");
  failsWith({"sample0.dat", "-o", "keep.inc", "-o", "x.pov"}, 2, "give TEXT after the scene file");
  failsWith({"sample0.dat", "A"}, 2, "nothing to write");
  failsWith({"sample0.dat", "A", "--width", "0", "-o", "keep.inc"}, 2,
            "--picture-width takes a whole number from 1 to 16384, not '0'");
  failsWith({"missing.dat", "-o", "keep.inc"}, 1, "glyphscene: missing.dat: No such file");
  // The picture's working files are named as the picture.
  failsWith({"sample0.dat", "A", "-o", "keep.inc", "-o", "nowhere/a.png"}, 1,
            "glyphscene: nowhere/a.png: No such file or directory");
  failsWith({"sample0.dat", "-o", "keep.inc", "-o", "keep.inc"}, 1, "keep.inc: named twice");
  writeFile(dir_ / "scene.inc", sampleScene(0));
  failsWith({"scene.inc", "-o", "scene.inc"}, 1, "scene.inc: is an input of this run");
  EXPECT_EQ(*readFile(dir_ / "scene.inc"), sampleScene(0));

  RunResult help = glyphscene(dir_, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: glyphscene"), std::string::npos);
  EXPECT_EQ(glyphscene(dir_, {"--version"}).out.rfind("glyphscene ", 0), 0u);
}

TEST_F(GlyphsceneTest, MissingCodesAreGapsWithAWarning) {
  RunResult run = glyphscene(dir_, {"sample3.dat", "AZAZ", "-o", "gap.pov", "-o", "gap.stl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "glyphscene: warning: sample3.dat has no glyph for 'Z' (U+005A) at line 1, column 2 "
            "(2 times); left as gaps\n");
  // The two A's, a gap of half a line's height between them.
  const std::string pov = *readFile(dir_ / "gap.pov");
  EXPECT_EQ(countOf(pov, "#declare Glyph_"), 1u);
  EXPECT_NE(pov.find("object { Glyph_0 translate <0, 0, 0> }"), std::string::npos) << pov;
  EXPECT_NE(pov.find("object { Glyph_0 translate <15, 0, 0> }"), std::string::npos) << pov;

  // Square mode: written as it is, with a warning.
  run = glyphscene(dir_, {"sample1.dat", "A", "-o", "flat.stl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("without thickness"), std::string::npos);
}

TEST_F(GlyphsceneTest, PictureNeedsPovray) {
  const std::string nowhere = "/nonexistent";
  RunResult run = glyphscene(
      dir_, {"sample3.dat", "AB", "-o", "ab.png", "-o", "ab.inc", "-o", "ab.stl"}, &nowhere);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("glyphscene: ab.png: POV-Ray (the program povray) is not on PATH; "
                         "install it (Debian and Ubuntu: apt-get install povray)"),
            std::string::npos)
      << run.err;
  // All or nothing: without the picture, no output is written.
  EXPECT_FALSE(exists(dir_ / "ab.inc"));
  EXPECT_FALSE(exists(dir_ / "ab.stl"));
  EXPECT_FALSE(exists(dir_ / "ab.png"));

  // A POV-Ray that fails: the end of its log is shown, the picture is not
  // written, and no temporary stays.
  TempDir bin;
  writeFile(bin / "povray",
            "#!/bin/sh\nfor i in $(seq 1 30); do echo \"log line $i\"; done\nexit 3\n", 0755);
  const std::string fake = bin.path() + ":/usr/bin:/bin";
  run = glyphscene(dir_, {"sample3.dat", "AB", "-o", "ab.png"}, &fake);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ab.png: POV-Ray failed with exit status 3; the end of its log:"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("log line 30"), std::string::npos);
  EXPECT_EQ(run.err.find("log line 3\n"), std::string::npos);
  EXPECT_FALSE(exists(dir_ / "ab.png"));
  RunResult list =
      runIn(dir_.path(), "/bin/sh", {"-c", "ls -a | grep '^\\.' | grep -v '^\\.\\.\\?$' || true"});
  EXPECT_EQ(list.out, "");
}

}  // namespace
}  // namespace glyphray
