/*
 * Lays out short UTF-8 texts in two charsets and checks the codes, cells and extents that result,
 * then the exact messages for texts that must be refused.
 */
#include "scene/text_layout.h"

#include <gtest/gtest.h>

#include "base/tool_error.h"

namespace glyphray {
namespace {

// Gives "" when the layout succeeds; an exception other than ToolError passes through and fails
// the test.
std::string errorOf(std::string_view text, Charset charset) {
  try {
    layOutText(text, charset);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "";
}

TEST(TextLayoutTest, PlacesCodesLeftToRightAndLinesBelow) {
  // "é" is 0x82 in cp437 and 0xE9 in latin1; "☺" exists in cp437 only.
  TextLayout layout = layOutText("Aé\n\nB☺\n", Charset::kCp437);
  ASSERT_EQ(layout.characters.size(), 4u);
  EXPECT_EQ(layout.characters[1].code, 0x82);
  EXPECT_EQ(layout.characters[1].column, 1);
  EXPECT_EQ(layout.characters[2].code, 'B');
  // Row 2, since the empty line between the two newlines takes up row 1.
  EXPECT_EQ(layout.characters[2].row, 2);
  EXPECT_EQ(layout.characters[2].column, 0);
  EXPECT_EQ(layout.characters[3].code, 0x01);
  // Width counts characters, not bytes: "Aé" is three bytes of UTF-8 but two columns.
  EXPECT_EQ(layout.columns, 2);
  EXPECT_EQ(layout.rows, 3);  // the trailing newline adds no line
  EXPECT_TRUE(layout.codes.test(0x82));
  EXPECT_EQ(layOutText("é", Charset::kLatin1).characters[0].code, 0xE9);
}

TEST(TextLayoutTest, RefusesWhatTheCharsetCannotShow) {
  EXPECT_EQ(errorOf("a€", Charset::kCp437),
            "TEXT: the character '€' (U+20AC) has no code in cp437");
  EXPECT_EQ(errorOf("☺", Charset::kLatin1),
            "TEXT: the character '☺' (U+263A) has no code in latin1 (it has one in cp437)");
  // A control character is named by its code point alone, without the quoted glyph.
  EXPECT_EQ(errorOf("a\tb", Charset::kCp437),
            "TEXT: the character U+0009 has no code in cp437 (it has one in latin1)");
  // Byte positions count from 1: the lone lead byte C3 follows "a", so it is byte 2.
  EXPECT_EQ(errorOf("a\xC3", Charset::kCp437), "TEXT: not UTF-8 at byte 2");
  EXPECT_EQ(errorOf("\xC0\x80", Charset::kCp437), "TEXT: not UTF-8 at byte 1");      // overlong NUL
  EXPECT_EQ(errorOf("\xED\xA0\x80", Charset::kCp437), "TEXT: not UTF-8 at byte 1");  // surrogate
  EXPECT_EQ(errorOf("\n\n", Charset::kCp437), "TEXT: no character to show");
}

}  // namespace
}  // namespace glyphray
