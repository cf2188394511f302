// Fonts through FreeType: X11 bitmap fonts checked against the BDF text
// pcf2bdf makes of them (ascent, advance, bounding box and rows of each
// glyph), the same fonts read as BDF, DejaVu outlines checked against
// FreeType's own rendering of each character, a Windows raster font made
// here, and the refusals.
#include "font_import/freetype_reader.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "base/tool_error.h"
#include "font_import/font_import.h"
#include "font_import/font_test_support.h"

namespace glyphray {
namespace {

using font_test::caseName;

// Returns the message of the ToolError that importFont throws, or "no failure" when it returns
// normally. An exception of another type passes through and fails the calling test. The font is
// named "f", so the expected messages begin with "f: ".
std::string failure(std::string_view bytes, ImportOptions options) {
  try {
    importFont(bytes, "f", options);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "no failure";
}

// The 256 glyphs the rules give, built here from another reading of the font.
struct ExpectedCell {
  // Width and height are in pixels. The ascender is the number of rows from the top of the cell
  // down to the baseline, signed because it takes part in sums that can go negative.
  unsigned width = 0, height = 0;
  long ascender = 0;
  std::vector<std::vector<std::pair<long, long>>> lit{256};  // (column, row), cell coordinates
  // Lit pixels that fell outside the cell, summed over all codes; they are counted here and never
  // stored in lit.
  std::uint64_t cut = 0;
  int missing = 0;  // codes 1-255 without a glyph
};

// The sizes are asserted first because the glyph bytes are only comparable between equal cells. A
// failed ASSERT leaves this helper alone, so the calling test goes on to its next comparison.
void expectSameGlyphs(const ImportedFont& font, const ExpectedCell& expected,
                      const std::string& what) {
  ASSERT_EQ(font.table.width(), expected.width) << what;
  ASSERT_EQ(font.table.height(), expected.height) << what;
  EXPECT_EQ(font.cutPixels, expected.cut) << what;
  EXPECT_EQ(font.missingCodes.size(), static_cast<std::size_t>(expected.missing)) << what;
  // Code 0 is compared too. The builders of ExpectedCell start at code 1 and leave lit[0] empty,
  // so the import has to keep code 0 blank.
  for (int code = 0; code < 256; ++code) {
    // A fresh blank table for each code turns the expected pixels into the same packed bytes as
    // the import. Comparing bytes catches pixels lit by mistake as well as missing ones.
    GlyphTable one(expected.width, expected.height);
    for (auto [column, row] : expected.lit[static_cast<std::size_t>(code)]) {
      one.light(static_cast<std::uint8_t>(code), static_cast<unsigned>(column),
                static_cast<unsigned>(row));
    }
    const auto want = one.glyph(static_cast<std::uint8_t>(code));
    const auto got = font.table.glyph(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end()))
        << what << " code " << code;
  }
}

// Places the lit pixels of a glyph whose bitmap's top left is at
// (left, ascender - top).
void place(ExpectedCell& cell, int code, long left, long top,
           const std::vector<std::pair<long, long>>& pixels) {
  for (auto [x, y] : pixels) {
    const long column = left + x;
    // Both ascender and top are measured up from the baseline, while rows count down. With an
    // ascender of 11 and a top of 9, the first bitmap row lands on cell row 2.
    const long row = cell.ascender - top + y;
    // A negative left or a top above the ascender gives negative positions, so the arithmetic and
    // the comparisons stay signed; an unsigned comparison would turn -1 into a huge value.
    if (column < 0 || row < 0 || column >= long{cell.width} || row >= long{cell.height}) {
      ++cell.cut;
    } else {
      cell.lit[static_cast<std::size_t>(code)].emplace_back(column, row);
    }
  }
}

struct BdfGlyph {
  // The left and bottom values are offsets of the bounding box from the glyph origin on the
  // baseline; a negative bottom reaches below it.
  long advance = 0, width = 0, height = 0, left = 0, bottom = 0;
  // Lit pixels as (x, y) from the top left of the bounding box, not yet in cell coordinates.
  std::vector<std::pair<long, long>> pixels;
};

struct BdfFont {
  long ascent = 0, descent = 0;
  std::map<long, BdfGlyph> byEncoding;
};

// Scans word by word and ignores unknown words. Values gather in one glyph until BITMAP, which
// reads the rows and stores it, so ENCODING, DWIDTH and BBX have to come before BITMAP, as they do
// in BDF.
BdfFont parseBdf(const std::string& text) {
  BdfFont font;
  std::istringstream in(text);
  std::string word;
  long encoding = -1;
  BdfGlyph glyph;
  while (in >> word) {
    if (word == "FONT_ASCENT") in >> font.ascent;
    if (word == "FONT_DESCENT") in >> font.descent;
    if (word == "ENCODING") in >> encoding;
    if (word == "DWIDTH") in >> glyph.advance;
    if (word == "BBX") in >> glyph.width >> glyph.height >> glyph.left >> glyph.bottom;
    if (word == "BITMAP") {
      for (long y = 0; y < glyph.height; ++y) {
        std::string hex;
        in >> hex;
        for (long x = 0; x < glyph.width; ++x) {
          // Each hexadecimal digit holds four pixels, leftmost in the high bit. Pixel x = 5 is in
          // digit 1 under the mask 8 >> 1 = 4. The loop ends at the glyph's width, so padding
          // digits at the end of a row are not looked at.
          const int nibble = std::stoi(hex.substr(static_cast<std::size_t>(x / 4), 1), nullptr, 16);
          if (nibble & (8 >> (x % 4))) glyph.pixels.emplace_back(x, y);
        }
      }
      // BDF marks a glyph outside the font's encoding with a negative number; no code can select
      // it, so it is dropped.
      if (encoding >= 0) font.byEncoding[encoding] = glyph;
      // Without the reset, the next glyph would start with this one's pixels.
      glyph = {};
    }
  }
  return font;
}

// What the rules give for a BDF font whose encodings are Unicode (or, with
// `unicode` false, the codes themselves).
ExpectedCell expectedFromBdf(const BdfFont& bdf, Charset charset, bool unicode) {
  ExpectedCell cell;
  cell.ascender = bdf.ascent;
  cell.height = static_cast<unsigned>(bdf.ascent + bdf.descent);
  // The glyph chosen for each code, null where there is none. The pointers refer into
  // bdf.byEncoding, which is not changed while they are in use.
  std::vector<const BdfGlyph*> taken(256, nullptr);
  // The first pass settles the cell width and the second places pixels. Placing during the first
  // pass would cut glyphs against a width that was still growing.
  for (int code = 1; code < 256; ++code) {
    const long encoding =
        unicode ? long{unicodeOf(charset, static_cast<std::uint8_t>(code))} : code;
    const auto found = bdf.byEncoding.find(encoding);
    if (found == bdf.byEncoding.end()) {
      ++cell.missing;
      continue;
    }
    taken[static_cast<std::size_t>(code)] = &found->second;
    // Only glyphs that some code takes widen the cell; a wider glyph elsewhere in the font has no
    // effect.
    cell.width = std::max(cell.width, static_cast<unsigned>(found->second.advance));
  }
  for (int code = 1; code < 256; ++code) {
    if (const BdfGlyph* glyph = taken[static_cast<std::size_t>(code)]) {
      // The top edge is the bottom offset plus the height: a box 9 high with bottom -2 has its top
      // 7 rows above the baseline.
      place(cell, code, glyph->left, glyph->bottom + glyph->height, glyph->pixels);
    }
  }
  return cell;
}

struct BitmapCase {
  const char* font;
  // Whether the font's encodings are Unicode values. It selects the lookup in expectedFromBdf and
  // is also the expected unicodeMapped.
  bool unicode;
};

class X11FontTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(X11FontTest, PcfAndItsBdfPlaceEachGlyphByItsMetrics) {
  const std::string path = font_test::kMiscFonts + "/" + GetParam().font;
  GLYPHFONT_REQUIRE_FILE(path);
  posix_test::TempDir dir;
  posix_test::writeFile(dir / "f.pcf", font_test::gunzipped(path));
  const std::string bdfText = font_test::commandOutput("pcf2bdf '" + (dir / "f.pcf") + "'");
  const BdfFont bdf = parseBdf(bdfText);
  // Guards the oracle itself: if the BDF text were parsed into nothing, every code would simply be
  // expected to be missing.
  ASSERT_GT(bdf.byEncoding.size(), 90u);
  // These are the bytes as installed, still compressed, so importFont has to remove the gzip layer
  // itself; only pcf2bdf is given the unpacked file.
  const std::string pcf = *posix_test::readFile(path);
  for (Charset charset : {Charset::kCp437, Charset::kLatin1}) {
    const ExpectedCell expected = expectedFromBdf(bdf, charset, GetParam().unicode);
    const ImportedFont fromPcf = importFont(pcf, path, {charset, {}});
    expectSameGlyphs(fromPcf, expected, std::string(GetParam().font) + " as PCF");
    EXPECT_EQ(fromPcf.unicodeMapped, GetParam().unicode);
    // The strike's own pixel size picks it too.
    const ImportedFont fromBdf = importFont(bdfText, "f.bdf", {charset, expected.height});
    expectSameGlyphs(fromBdf, expected, std::string(GetParam().font) + " as BDF");
  }
}

// A Unicode font, an oblique one (glyphs lean past the cell), and a KOI8-R
// font without a Unicode map (code c takes the glyph encoded c).
INSTANTIATE_TEST_SUITE_P(Debian, X11FontTest,
                         ::testing::Values(BitmapCase{"6x13.pcf.gz", true},
                                           BitmapCase{"7x13O.pcf.gz", true},
                                           BitmapCase{"10x20-KOI8-R.pcf.gz", false}),
                         [](const ::testing::TestParamInfo<BitmapCase>& tested) {
                           return caseName(tested.param.font);
                         });

// FreeType, driven here directly, as the oracle for outline fonts: each
// character loaded by its Unicode value, rendered monochrome.
ExpectedCell expectedFromFreetype(const std::string& path, unsigned size, Charset charset) {
  // The FreeType calls are checked with EXPECT because a fatal ASSERT cannot be used in a function
  // that returns a value.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
  // A width of 0 tells FreeType to use the same size as the height.
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
  ExpectedCell cell;
  // The design ascender and descender scaled to the size, out to whole pixels.
  const double scale = double(size) / face->units_per_EM;
  // The 1e-9 keeps rounding noise from adding a row when the scaled value is really whole. Scaled
  // values of 14.6 and -3.7 become 15 and -4, which makes the cell 19 rows high.
  cell.ascender = static_cast<long>(std::ceil(face->ascender * scale - 1e-9));
  cell.height = static_cast<unsigned>(
      cell.ascender - static_cast<long>(std::floor(face->descender * scale + 1e-9)));
  // Pass 0 finds the widest advance; pass 1 places the pixels, which needs the final width.
  for (int pass = 0; pass < 2; ++pass) {
    for (int code = 1; code < 256; ++code) {
      const char32_t character = unicodeOf(charset, static_cast<std::uint8_t>(code));
      if (FT_Get_Char_Index(face, character) == 0) {
        // Adds 0 in the first pass and 1 in the second, so a missing character is counted once.
        // Glyph index 0 is FreeType's answer for a character the font does not map.
        cell.missing += pass;
        continue;
      }
      EXPECT_EQ(FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
      // The face has a single glyph slot that the next load overwrites, so the pixels are copied
      // out before the loop moves on.
      const FT_GlyphSlot slot = face->glyph;
      if (pass == 0) {
        // FreeType gives the advance in 64ths of a pixel.
        cell.width = std::max(cell.width, static_cast<unsigned>(slot->advance.x / 64));
        continue;
      }
      std::vector<std::pair<long, long>> pixels;
      for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
        for (unsigned x = 0; x < slot->bitmap.width; ++x) {
          // The pitch is the distance in bytes between rows and can exceed the bytes the width
          // needs. Within a byte the leftmost pixel is the high bit, so x = 10 is bit 0x20 of byte
          // 1.
          if (slot->bitmap.buffer[y * static_cast<unsigned>(slot->bitmap.pitch) + x / 8] &
              (0x80 >> (x % 8))) {
            pixels.emplace_back(x, y);
          }
        }
      }
      place(cell, code, slot->bitmap_left, slot->bitmap_top, pixels);
    }
  }
  // The face goes first because FT_Done_FreeType also destroys the faces that still belong to the
  // library.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return cell;
}

struct OutlineCase {
  const char* font;
  unsigned size;
};

class OutlineFontTest : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineFontTest, EachCharacterIsRenderedAtTheSizeAndPlacedOnTheBaseline) {
  const std::string path = font_test::kDejavuFonts + "/" + GetParam().font;
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string bytes = *posix_test::readFile(path);
  for (Charset charset : {Charset::kCp437, Charset::kLatin1}) {
    const ExpectedCell expected = expectedFromFreetype(path, GetParam().size, charset);
    const ImportedFont font = importFont(bytes, path, {charset, GetParam().size});
    expectSameGlyphs(font, expected,
                     std::string(GetParam().font) + " " + std::to_string(GetParam().size) + " px");
    // DejaVu has the DOS symbols: the smiley, the house, the full block.
    if (charset == Charset::kCp437) {
      // Checks that the oracle really found ink for these codes, so the comparison above cannot
      // have passed on blank glyphs alone.
      for (std::size_t code : {0x01u, 0x7Fu, 0xDBu}) {
        EXPECT_FALSE(expected.lit[code].empty()) << code;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dejavu, OutlineFontTest,
                         ::testing::Values(OutlineCase{"DejaVuSansMono.ttf", 9},
                                           OutlineCase{"DejaVuSansMono.ttf", 16},
                                           OutlineCase{"DejaVuSans.ttf", 12},
                                           OutlineCase{"DejaVuSerif-Bold.ttf", 24}),
                         [](const ::testing::TestParamInfo<OutlineCase>& tested) {
                           // The size is part of the name because DejaVuSansMono.ttf appears twice
                           // and test names have to be unique within a suite.
                           return caseName(tested.param.font, static_cast<int>(tested.param.size));
                         });

TEST(OutlineFontLimitTest, TooLargeASizeNamesTheLargestThatFits) {
  const std::string path = font_test::kDejavuFonts + "/DejaVuSansMono.ttf";
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string bytes = *posix_test::readFile(path);
  const std::string message = failure(bytes, {Charset::kCp437, 60});
  const std::string marker = "the largest --size that fits is ";
  const std::size_t at = message.find(marker);
  ASSERT_NE(at, std::string::npos) << message;
  EXPECT_EQ(message.rfind("f: at 60 px the cell is ", 0), 0u) << message;
  EXPECT_NE(message.find("over the .fnt limit of 255"), std::string::npos) << message;
  // The number is taken from the message itself; stoul stops at the first character that is not a
  // digit.
  const unsigned largest = static_cast<unsigned>(std::stoul(message.substr(at + marker.size())));
  // Tests the advice from both sides: the size named has to import within the limit, and one pixel
  // more has to be refused.
  EXPECT_LE(importFont(bytes, "f", {Charset::kCp437, largest}).table.bytesPerChar(), 255u);
  EXPECT_NE(failure(bytes, {Charset::kCp437, largest + 1}), "no failure");
  EXPECT_EQ(failure(bytes, {Charset::kCp437, std::nullopt}),
            "f: an outline font (TrueType): give its pixel size with --size PX");
}

TEST(FreetypeRefusalTest, WhatIsNotAFontOrHasNoSuchSizeIsRefused) {
  posix_test::TempDir dir;
  const std::string text(200, 't');
  EXPECT_EQ(failure(text, {}), "f: not a font (format not recognised)");
  EXPECT_EQ(failure(font_test::gzipped(text, dir), {}), "f: not a font (format not recognised)");
  // Too short for any header: no magic says it was meant as a font.
  EXPECT_EQ(failure("x", {}), "f: not a font (format not recognised)");
  EXPECT_EQ(failure(font_test::gzipped("", dir), {}),
            "f: not a font (nothing inside the gzip layer)");
  const std::string pcf = font_test::kMiscFonts + "/6x13.pcf.gz";
  const std::string ttf = font_test::kDejavuFonts + "/DejaVuSans.ttf";
  // The skips come after the checks on made-up bytes, so those still run on a machine without the
  // Debian fonts.
  GLYPHFONT_REQUIRE_FILE(pcf);
  GLYPHFONT_REQUIRE_FILE(ttf);
  EXPECT_EQ(failure(*posix_test::readFile(pcf), {Charset::kCp437, 14}),
            "f: no 14 px strike (the font has 13 px)");
  const std::string outline = *posix_test::readFile(ttf);
  // The file's first 4000 bytes still identify it as TrueType. Only the start of the message is
  // compared, leaving the detail after the colon open.
  EXPECT_EQ(failure(outline.substr(0, 4000), {Charset::kCp437, 16})
                .rfind("f: TrueType font cut short: ", 0),
            0u);
}

}  // namespace
}  // namespace glyphray

namespace glyphray {
namespace {

TEST(WindowsFontTest, RasterFontGlyphsKeepTheirRowsInACellOfTheWidestAdvance) {
  // The glyph for 0xE9 is ten pixels wide, so its rows span two of the 8-pixel columns the format
  // stores, and pixels 8 and 9 come from the second.
  const std::map<int, std::vector<std::string>> glyphs = {
      {'A', {".#.", "#.#", "###", "#.#", "#.#", "..."}},
      {'B', {"##.", "#.#", "##.", "#.#", "##.", "..."}},
      {0xE9, {"..#......#", ".#........", "#.#......#", "###.......", "#........#", ".##......."}},
  };
  // The font covers every code from 'A' to 0xE9; those not in the map get a blank glyph one pixel
  // wide, which cannot affect the widest advance.
  const std::string font = font_test::windowsFnt('A', 0xE9, 6, 5, glyphs);
  const ImportedFont imported = importFont(font, "f.fon", {Charset::kLatin1, {}});
  ASSERT_EQ(imported.table.width(), 10u);
  ASSERT_EQ(imported.table.height(), 6u);
  EXPECT_EQ(imported.cutPixels, 0u);
  for (const auto& [code, rows] : glyphs) {
    for (unsigned y = 0; y < 6; ++y) {
      for (unsigned x = 0; x < 10; ++x) {
        // 'A' and 'B' are three pixels wide in a cell of ten, so their columns from 3 on are
        // expected to be dark.
        const bool lit = x < rows[y].size() && rows[y][x] == '#';
        EXPECT_EQ(imported.table.pixel(static_cast<std::uint8_t>(code), x, y), lit)
            << code << " at " << x << "," << y;
      }
    }
  }
  EXPECT_NE(imported.source.find("Windows FNT"), std::string::npos) << imported.source;
  // FreeType gives an ANSI raster font no Unicode map: code c is glyph c.
  EXPECT_FALSE(imported.unicodeMapped);
  EXPECT_NE(imported.source.find("\"Tiny\""), std::string::npos) << imported.source;
  // A name in the file cannot break the summary line or reach the terminal
  // as control codes.
  const ImportedFont named =
      importFont(font_test::windowsFnt('A', 'B', 6, 5, glyphs, "Ti\nny\x1B[2J"), "f.fon", {});
  // The newline and the escape character each become one '?', while the printable "[2J" after the
  // escape stays.
  EXPECT_NE(named.source.find("\"Ti?ny?[2J\""), std::string::npos) << named.source;
}

}  // namespace
}  // namespace glyphray
