// GNU Unifont .hex fonts: a hand-written file with glyphs 8 and 16 wide, the
// format's faults with their line numbers, and Debian's unifont.hex read
// whole.
#include "font_import/hex_reader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/tool_error.h"
#include "font_import/font_test_support.h"

namespace glyphray {
namespace {

std::string failure(const std::string& text) {
  try {
    readHex(text, "u.hex");
  } catch (const ToolError& error) {
    return error.what();
  }
  return "no failure";
}

// The glyph's rows drawn with '#' and '.'.
std::vector<std::string> drawn(const HexGlyph& glyph) {
  std::vector<std::string> rows;
  for (unsigned y = 0; y < kHexGlyphHeight; ++y) {
    std::string row;
    for (unsigned x = 0; x < glyph.width; ++x) row += glyph.pixel(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(HexReaderTest, GlyphsEightAndSixteenWideCommentsAndBlankLines) {
  // 'L' 8 wide: column 1 down rows 2-12, a foot on row 12. U+4E00 16 wide:
  // one bar across row 7, from column 1 to 14. Out of order, lower case,
  // CR LF and a code point of six digits.
  const std::string text =
      "# a comment\n"
      "\n"
      "4e00:0000000000000000000000000000"
      "7FFE"
      "00000000000000000000000000000000\r\n"
      "0041:00000000000000000000000000000000\n"
      "004C:0000404040404040404040407E000000\n"
      "01F600:0000000000000000000000000000FFFF\n";
  ASSERT_TRUE(isHex(text));
  const HexFont font = readHex(text, "u.hex");
  ASSERT_EQ(font.glyphs.size(), 4u);
  EXPECT_EQ(font.glyphs.front().character, U'A');  // ordered by character
  const HexGlyph* l = font.find(U'L');
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->width, 8);
  const std::vector<std::string> lRows = drawn(*l);
  EXPECT_EQ(lRows[1], "........");
  EXPECT_EQ(lRows[2], ".#......");
  EXPECT_EQ(lRows[11], ".#......");
  EXPECT_EQ(lRows[12], ".######.");
  EXPECT_EQ(lRows[13], "........");
  const HexGlyph* one = font.find(U'\u4E00');
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->width, 16);
  const std::vector<std::string> oneRows = drawn(*one);
  EXPECT_EQ(oneRows[7], ".##############.");
  EXPECT_EQ(oneRows[6], "................");
  EXPECT_EQ(oneRows[8], "................");
  const HexGlyph* face = font.find(U'\U0001F600');
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->width, 8);
  EXPECT_EQ(drawn(*face)[15], "########");
  EXPECT_EQ(font.find(U'B'), nullptr);
  EXPECT_EQ(font.find(U'\U0001F601'), nullptr);
}

TEST(HexReaderTest, FaultsNameTheLineAndWhatIsWrong) {
  const std::string good = "0041:00000000000000000000000000000000\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {good + "0042 00000000000000000000000000000000\n", "u.hex:2: a glyph line needs CODE:BITMAP"},
      {good + "\n042:00000000000000000000000000000000\n",
       "u.hex:3: the code point '042' is not 4 to 6 hexadecimal digits"},
      {good + "1000000:00000000000000000000000000000000\n",
       "u.hex:2: the code point '1000000' is not 4 to 6 hexadecimal digits"},
      {good + "00G2:00000000000000000000000000000000\n",
       "u.hex:2: the code point '00G2' is not 4 to 6 hexadecimal digits"},
      {good + "110000:00000000000000000000000000000000\n",
       "u.hex:2: the code point 110000 is past U+10FFFF"},
      {good + "0042:0000000000000000000000000000000\n",
       "u.hex:2: the bitmap has 31 digits; a glyph 8 wide has 32, one 16 wide 64"},
      {good + "0042:" + std::string(48, '0') + "\n",
       "u.hex:2: the bitmap has 48 digits; a glyph 8 wide has 32, one 16 wide 64"},
      {good + "0042:000000000000000000000000000000 0\n",
       "u.hex:2: the bitmap has ' ' at column 36, not a hexadecimal digit"},
      {good + "0042:0000000000000000000000000000000x\n",
       "u.hex:2: the bitmap has 'x' at column 37, not a hexadecimal digit"},
      // A line cut short at the end of the file is as wrong as any other.
      {good + "0042:00000000",
       "u.hex:2: the bitmap has 8 digits; a glyph 8 wide has 32, one 16 wide 64"},
      {good + good, "u.hex: code point U+0041 is given twice"},
      {"0050:" + std::string(32, '0') + "\n" + good + "0050:" + std::string(64, '0'),
       "u.hex: code point U+0050 is given twice"},
      {"# only a comment\n\n", "u.hex: a .hex font without a glyph"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.message) << c.text;
}

TEST(HexReaderTest, OnlyTextStartingWithCodeAndColonIsTakenForHex) {
  EXPECT_TRUE(isHex("# x\n\n0041:00"));
  EXPECT_TRUE(isHex("01F600:"));
  EXPECT_FALSE(isHex("STARTFONT 2.1\nFONT x:y\n"));
  EXPECT_FALSE(isHex("041:00"));
  EXPECT_FALSE(isHex("0041 :00"));
  EXPECT_FALSE(isHex(std::string("\x00\x01\x00\x00", 4)));
  EXPECT_FALSE(isHex("# nothing but comments\n"));
}

// Debian's unifont.hex: every line a glyph, all read, quickly.
TEST(HexReaderTest, DebianUnifontIsReadWhole) {
  const std::string path = "/usr/share/unifont/unifont.hex";
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string text = *posix_test::readFile(path);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const auto start = std::chrono::steady_clock::now();
  const HexFont font = readHex(text, path);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout << "unifont.hex: " << font.glyphs.size() << " glyphs read in " << took.count()
            << " s\n";
  EXPECT_EQ(font.glyphs.size(), lines);
  // Wide and narrow glyphs both occur: Latin narrow, CJK wide.
  ASSERT_NE(font.find(U'A'), nullptr);
  EXPECT_EQ(font.find(U'A')->width, 8);
  ASSERT_NE(font.find(U'\u4E2D'), nullptr);
  EXPECT_EQ(font.find(U'\u4E2D')->width, 16);
}

}  // namespace
}  // namespace glyphray
