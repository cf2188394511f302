// glyphscene --font end to end: the one command from a font file to meshes
// and scenes, checked against the three-step path through glyphfont and
// glyphray, against FreeType driven directly, and against the bits of the
// font files themselves.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <sstream>

#include "scene/program_support.h"

namespace glyphray {
namespace {

using posix_test::exists;
using posix_test::readFile;
using posix_test::writeFile;
using namespace scene_test;

constexpr const char* kTerminus = "/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kUnifont = "/usr/share/unifont/unifont.hex";

void needs(const char* path) {
  if (!exists(path)) GTEST_FAIL() << path << " is missing: scripts/install-deps --dev installs it";
}

std::vector<Triangle> sorted(std::vector<Triangle> triangles) {
  for (Triangle& t : triangles) {
    // The same triangle may start at another corner.
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

struct Extent {
  Corner low{1e300, 1e300, 1e300};
  Corner high{-1e300, -1e300, -1e300};
};

Extent extentOf(const std::vector<Triangle>& triangles) {
  Extent e;
  for (const Triangle& t : triangles) {
    for (const Corner& c : t) {
      for (std::size_t i = 0; i < 3; ++i) {
        e.low[i] = std::min(e.low[i], c[i]);
        e.high[i] = std::max(e.high[i], c[i]);
      }
    }
  }
  return e;
}

// The text's lit pixels as FreeType renders them itself: monochrome, the
// pen moving by each glyph's rounded advance.
struct InkBox {
  long x0 = 1L << 40, x1 = -(1L << 40), y0 = 1L << 40, y1 = -(1L << 40);
  long lineHeight = 0;
};

InkBox freetypeInk(const char* font, unsigned size, const std::u32string& text) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  InkBox box;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, font, 0, &face), 0);
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
  box.lineHeight =
      (face->size->metrics.ascender + 63) / 64 + (-face->size->metrics.descender + 63) / 64;
  long pen = 0;
  for (char32_t c : text) {
    EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const unsigned char byte =
            bitmap.buffer[static_cast<long>(row) * bitmap.pitch + column / 8];
        if (((byte >> (7 - column % 8)) & 1) == 0) continue;
        const long x = pen + face->glyph->bitmap_left + column;
        const long y = face->glyph->bitmap_top - 1 - static_cast<long>(row);
        box.x0 = std::min(box.x0, x);
        box.x1 = std::max(box.x1, x + 1);
        box.y0 = std::min(box.y0, y);
        box.y1 = std::max(box.y1, y + 1);
      }
    }
    pen += (face->glyph->advance.x + 32) / 64;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return box;
}

class FontPathTest : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args) { return glyphscene(dir_, args); }
  std::vector<Triangle> stl(const std::string& name) {
    return stlTriangles(readFile(dir_ / name).value_or(std::string(84, '\0')));
  }
  TempDir dir_;
};

// For a monospaced PSF font and text inside cp437, the one command and the
// three steps give the same mesh and the same scene.
TEST_F(FontPathTest, OneCommandAndThreeStepsAgree) {
  needs(kTerminus);
  const std::string text = "Hello, wörld!\n½ ░ É";
  RunResult r = runIn(dir_.path(), GLYPHFONT_BINARY, {kTerminus, "TERM.fnt"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = runIn(dir_.path(), GLYPHRAY_BINARY, {"-3", "term"});
  ASSERT_EQ(r.status, 0) << r.out;
  r = run({"TERM.dat", text, "-o", "three.stl", "-o", "three.pov"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run({"--font", kTerminus, text, "-o", "one.stl", "-o", "one.pov"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<Triangle> one = stl("one.stl");
  ASSERT_GT(one.size(), 100u);
  EXPECT_EQ(sorted(one), sorted(stl("three.stl")));
  auto geometry = [&](const std::string& name) {
    std::string kept;
    for (const std::string& line : scene_test::linesOfText(*readFile(dir_ / name))) {
      if (line.rfind("//", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  EXPECT_EQ(geometry("one.pov"), geometry("three.pov"));
}

// A proportional font: the mesh is as wide and as high as FreeType's own
// rendering of the word, each glyph moved by its own advance.
TEST_F(FontPathTest, ProportionalTextIsAsWideAsFreetypeLaysItOut) {
  needs(kDejaVuBold);
  const struct {
    const char* font;
    unsigned size;
    const char* text;
    std::u32string characters;
  } kCases[] = {
      {kDejaVuBold, 20, "Installed!", U"Installed!"},
      {kDejaVuBold, 20, "₧", U"₧"},
      {kDejaVuSerif, 96, "Wg", U"Wg"},  // a cell far past 255 pixels across
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    RunResult r = run({"--font", c.font, "--size", std::to_string(c.size), c.text, "-o", "w.stl"});
    ASSERT_EQ(r.status, 0) << r.err;
    const InkBox ink = freetypeInk(c.font, c.size, c.characters);
    const double pixel = 10.0 / static_cast<double>(ink.lineHeight);
    const Extent e = extentOf(stl("w.stl"));
    EXPECT_NEAR(e.high[0] - e.low[0], static_cast<double>(ink.x1 - ink.x0) * pixel, 0.01);
    EXPECT_NEAR(e.high[1] - e.low[1], static_cast<double>(ink.y1 - ink.y0) * pixel, 0.01);
    EXPECT_NEAR(e.low[2], 0, 1e-6);  // lying flat on the plate
  }
}

// Characters past Latin-1 from GNU Unifont: the mesh's volume is the lit
// bits of the .hex file's own lines, one pixel deep.
TEST_F(FontPathTest, UnifontShowsEveryScript) {
  needs(kUnifont);
  const std::string hex = *readFile(kUnifont);
  long lit = 0;
  for (const char* code : {"20AC:", "03A9:", "4E2D:"}) {
    const std::size_t at = hex.find(std::string("\n") + code);
    ASSERT_NE(at, std::string::npos) << code;
    const std::size_t end = hex.find('\n', at + 1);
    for (std::size_t i = at + 6; i < end; ++i) {
      lit += std::popcount(static_cast<unsigned>(std::stoi(hex.substr(i, 1), nullptr, 16)));
    }
  }
  RunResult r = run({"--font", kUnifont, "€Ω中", "-o", "u.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, double> report = admesh(dir_, "u.stl");
  EXPECT_EQ(report["Edges fixed"] + report["Backwards edges"] + report["Facets reversed"], 0);
  const double pixel = 10.0 / 16;
  // Corner contacts get a post a quarter pixel wide: at most that much more.
  EXPECT_GE(report["Volume"], static_cast<double>(lit) * pixel * pixel * pixel * 0.999);
  EXPECT_LE(report["Volume"], static_cast<double>(lit) * pixel * pixel * pixel * 1.05);
  const Extent e = extentOf(stl("u.stl"));
  EXPECT_GE(e.high[0] - e.low[0], 26 * pixel);  // 8 + 8 + 16 cells, inked nearly across
}

// The outline for cutters fills exactly the solid's footprint: the lit
// pixels and the posts at their corner contacts, counted from the font's
// bits by glyphfont's .fnt.
TEST_F(FontPathTest, OutlineFillsTheLitPixelsAndPosts) {
  // Fixed 16's thin diagonals meet at corners: "XOX" has 20 such contacts.
  const char* font = "/usr/share/consolefonts/Lat15-Fixed16.psf.gz";
  needs(font);
  RunResult r = run({"--font", font, "XOX", "-o", "h.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(runIn(dir_.path(), GLYPHFONT_BINARY, {font, "FIXED.fnt"}).status, 0);
  const auto [pixels, posts] = pixelsAndPosts(*readFile(dir_ / "FIXED.fnt"), "XOX");
  const double pixel = 10.0 / 16;
  const double expected =
      (static_cast<double>(pixels) + static_cast<double>(posts) / 32) * pixel * pixel;
  // The path's rings ("M x y L x y ... Z"), summed by the shoelace formula:
  // outlines and holes wind opposite ways, so the sum is the filled area.
  const std::string svg = *readFile(dir_ / "h.svg");
  const std::size_t d = svg.find(" d=\"", svg.find("id=\"text\""));
  ASSERT_NE(d, std::string::npos) << svg;
  std::istringstream path(svg.substr(d + 4, svg.find('"', d + 4) - d - 4));
  double area = 0;
  std::vector<std::pair<double, double>> ring;
  auto close = [&] {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const auto& [x0, y0] = ring[i];
      const auto& [x1, y1] = ring[(i + 1) % ring.size()];
      area += x0 * y1 - x1 * y0;
    }
    ring.clear();
  };
  for (std::string word; path >> word;) {
    if (word == "M" || word == "L") continue;
    if (word == "Z") {
      close();
      continue;
    }
    double y = 0;
    path >> y;
    ring.push_back({std::stod(word), y});
  }
  EXPECT_NEAR(std::fabs(area) / 2, expected, 1e-6 * expected);
  EXPECT_EQ(posts, 20);
}

TEST_F(FontPathTest, TellsWhatItCannotShow) {
  needs(kTerminus);
  // Terminus has no snowman and no 中: one line names both, with their
  // places.
  RunResult r = run({"--font", kTerminus, "a☃b\n中c☃", "-o", "m.stl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, std::string("glyphscene: warning: ") + kTerminus +
                       " has no glyph for '☃' (U+2603) at line 1, column 2 (2 times), '中' "
                       "(U+4E2D) at line 2, column 1; left as gaps\n");

  // A font made in latin1, read as cp437: the hint says what to do.
  r = runIn(dir_.path(), GLYPHFONT_BINARY, {"--charset", "latin1", kTerminus, "LAT.fnt"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = runIn(dir_.path(), GLYPHRAY_BINARY, {"-3", "lat"});
  ASSERT_EQ(r.status, 0) << r.out;
  r = run({"LAT.dat", "Café Grüße", "-o", "c.stl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("was the font made with --charset latin1? give the same --charset here"),
            std::string::npos)
      << r.err;
  r = run({"--charset", "latin1", "LAT.dat", "Café Grüße", "-o", "c.stl"});
  EXPECT_EQ(r.err, "");

  // glyphray stopped at its first key check: a scene file of no character.
  writeFile(dir_ / "EMPTY.FNT",
            *readFile(std::string(GLYPHRAY_SOURCE_DIR) + "/examples/SAMPLE.FNT"));
  posix_test::ProgramOptions stopped;
  stopped.program = GLYPHRAY_BINARY;
  stopped.args = {"-3", "empty"};
  stopped.directory = dir_.path();
  ASSERT_EQ(posix_test::runProgram(stopped).status, 0);
  r = run({"EMPTY.dat", "ABC", "-o", "e.stl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("EMPTY.dat: declares no character"), std::string::npos) << r.err;
  EXPECT_FALSE(exists(dir_ / "e.stl"));
}

TEST_F(FontPathTest, TextComesFromAFileOrStandardInput) {
  needs(kTerminus);
  RunResult r = run({"--font", kTerminus, "Hi\nyo", "-o", "arg.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  writeFile(dir_ / "text.txt", "Hi\r\nyo\r\n");
  r = run({"--font", kTerminus, "--text-file", "text.txt", "-o", "file.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "file.stl"), readFile(dir_ / "arg.stl"));
  posix_test::ProgramOptions piped;
  piped.program = GLYPHSCENE_BINARY;
  piped.args = {"--font", kTerminus, "--text-file", "-", "-o", "pipe.stl"};
  piped.directory = dir_.path();
  piped.input = (dir_ / "text.txt");
  r = posix_test::runProgram(piped);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "pipe.stl"), readFile(dir_ / "arg.stl"));

  r = run({"--font", kTerminus, "a\tb", "-o", "tab.stl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "glyphscene: TEXT: a tab at line 1, column 2; space the text with blanks instead\n");
  EXPECT_FALSE(exists(dir_ / "tab.stl"));
}

}  // namespace
}  // namespace glyphray
