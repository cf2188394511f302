/*
 * Checks how glyphs are drawn as text, and how UTF-8 text becomes the lines of character codes
 * that the drawing takes.
 */
#include "font_import/glyph_art.h"

#include <gtest/gtest.h>

namespace glyphray {
namespace {

TEST(GlyphArtTest, GlyphsSideBySideLinesStackedTrailingBlanksLeftOff) {
  GlyphTable table(3, 2);
  table.light('a', 0, 0);
  table.light('a', 2, 1);
  table.light('b', 1, 0);
  // In cells 3 wide, 'b' starts at column 3, so its pixel at x = 1 prints in column 4. The empty
  // third line still takes two rows, the cell height.
  EXPECT_EQ(glyphArt(table, {{'a', 'b'}, {'b'}, {}}),
            "#   #\n"
            "  #\n"
            " #\n"
            "\n"
            "\n"
            "\n");
  EXPECT_EQ(glyphArt(table, {{'b', 'a'}}),
            " # #\n"
            "     #\n");
}

TEST(GlyphArtTest, TextBecomesTheCodesOfTheCharset) {
  using Lines = std::vector<std::vector<std::uint8_t>>;
  EXPECT_EQ(codesOfText("\xE2\x98\xBA\xE2\x8C\x82", Charset::kCp437), (Lines{{0x01, 0x7F}}));
  EXPECT_EQ(codesOfText("\xC3\xA9", Charset::kLatin1), (Lines{{0xE9}}));
  EXPECT_EQ(codesOfText("a\n\nb", Charset::kLatin1), (Lines{{'a'}, {}, {'b'}}));
  EXPECT_EQ(codesOfText("", Charset::kCp437), (Lines{{}}));
}

}  // namespace
}  // namespace glyphray
