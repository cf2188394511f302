/*
 * Checks the limits on the cell size and the bytes written for a table. Pixels are lit through
 * GlyphTable, and fntBytes packs them behind a 7-byte header.
 */
#include "font_import/glyph_table.h"

#include <gtest/gtest.h>

#include "font_import/fnt_writer.h"

namespace glyphray {
namespace {

TEST(GlyphTableTest, CellLimitsAreThoseOfTheFntHeader) {
  // A row takes whole bytes, so 9x128 needs 2 x 128 = 256 bytes, one too many. In the last case
  // the byte count would wrap to 0 in 32 bits, so the sizes have to be judged on their own.
  const struct {
    unsigned width, height;
    const char* problem;  // nullptr: fits
  } cases[] = {
      {8, 255, nullptr},                                     // 255 bytes per character
      {255, 7, nullptr},                                     // 32 x 7 = 224
      {256, 1, "X-size 256 is over the .fnt limit of 255"},  //
      {1, 256, "Y-size 256 is over the .fnt limit of 255"},  //
      {9, 128, "256 bytes per character is over the .fnt limit of 255"},
      {255, 8, "256 bytes per character is over the .fnt limit of 255"},
      {1u << 31, 1u << 31, "X-size 2147483648 is over the .fnt limit of 255"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> problem = cellLimitProblem(c.width, c.height);
    EXPECT_EQ(problem.value_or("fits"), c.problem ? c.problem : "fits")
        << c.width << "x" << c.height;
  }
}

TEST(GlyphTableTest, FntFileHasTheHeaderGlyphrayReadsAndRowsTopFirstBit7Left) {
  GlyphTable table(10, 3);  // rows of two bytes
  table.light('A', 0, 0);   // top left
  table.light('A', 9, 2);   // bottom right
  table.light(255, 8, 1);
  EXPECT_TRUE(table.pixel('A', 9, 2));
  EXPECT_FALSE(table.pixel('A', 8, 2));
  const std::string bytes = fntBytes(table);
  const std::size_t length = 7 + 256 * 6;
  ASSERT_EQ(bytes.size(), length);
  // The length is 7 + 1536 = 1543, or 0x0607, stored low byte first as 7 then 6. The final 6 is
  // the bytes per character.
  const std::string header = {
      static_cast<char>(length & 0xFF), static_cast<char>(length >> 8), 0, 0, 10, 3, 6};
  EXPECT_EQ(bytes.substr(0, 7), header);
  // Column 9 is the second pixel of a row's second byte, 0x40, and row 2 starts at byte 4, so it
  // lands in byte 5.
  EXPECT_EQ(bytes.substr(7 + 'A' * 6, 6), std::string("\x80\x00\x00\x00\x00\x40", 6));
  EXPECT_EQ(bytes.substr(7 + 255 * 6, 6), std::string("\x00\x00\x00\x80\x00\x00", 6));
  EXPECT_EQ(bytes.substr(7, 6), std::string(6, '\0'));
}

TEST(GlyphTableTest, LargestCellGivesTheLargestFile) {
  // 8x255: 7 + 256 x 255 bytes, the longest .fnt glyphfont can write; the
  // size field holds it without wrapping.
  const std::string bytes = fntBytes(GlyphTable(8, 255));
  ASSERT_EQ(bytes.size(), 65287u);
  // The casts matter where char is signed: the high byte 0xFF would otherwise count as -1.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]) + 256 * static_cast<unsigned char>(bytes[1]),
            65287);
}

}  // namespace
}  // namespace glyphray
