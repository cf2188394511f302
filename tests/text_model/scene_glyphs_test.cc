/*
 * Checks that glyphs rebuilt from a ray-tracer scene match the bitmap font behind it, and that
 * unusable scenes or characters raise ToolError with an exact message. A SceneGlyphs is built for
 * a set of wanted codes, readScene fills it, and only then are its mode, metrics and pixels
 * queried. The expected pixels come straight from the bytes of the .fnt, so the comparison does
 * not depend on the scene reader.
 */
#include "text_model/scene_glyphs.h"

#include <gtest/gtest.h>

#include "base/tool_error.h"
#include "platform/posix_support.h"
#include "scene/scene_test_support.h"

namespace glyphray {
namespace {

std::bitset<256> sampleCodes() {
  std::bitset<256> codes;
  for (int c = 'A'; c <= 'F'; ++c) codes.set(static_cast<std::size_t>(c));
  return codes;
}

// Whether the .fnt's own bit for (column, row) of `code` is lit: the
// reference the scene file was made from.
bool fontBit(const std::string& fnt, int code, int column, int row) {
  // Byte 3 holds the first code, and glyphs of 8 bytes, one per row, start at byte 7. With a first
  // code of 65, row 2 of 'B' is byte 7 + 1 * 8 + 2 = 17. Column 0 is the high bit, hence the shift
  // by 7 - column.
  const int first = static_cast<unsigned char>(fnt[3]);
  const std::size_t at = 7 + static_cast<std::size_t>((code - first) * 8 + row);
  return ((static_cast<unsigned char>(fnt[at]) >> (7 - column)) & 1) != 0;
}

TEST(SceneGlyphsTest, EveryModeGivesBackTheFontsPixels) {
  const std::string fnt =
      posix_test::readFile(std::string(GLYPHRAY_SOURCE_DIR) + "/examples/SAMPLE.FNT").value();
  // Indexed by the same number that sampleScene takes, so the order here must follow its mode
  // numbers.
  const PixelMode kModes[] = {PixelMode::kSpheres, PixelMode::kSquares, PixelMode::kDots,
                              PixelMode::kBoxes};
  for (int mode = 0; mode < 4; ++mode) {
    SceneGlyphs glyphs("sample.dat", sampleCodes(), Charset::kCp437);
    // Both readings go into the same object, so the checks below also require that a second pass
    // leaves the result unchanged.
    for (SceneReading reading : {SceneReading::kQuick, SceneReading::kLineByLine}) {
      readScene(scene_test::sampleScene(mode), "sample.dat", glyphs, reading);
    }
    EXPECT_EQ(glyphs.mode(), kModes[mode]);
    EXPECT_TRUE(glyphs.dotsScaledFirst());
    EXPECT_EQ(glyphs.ascender(), 8);
    for (char32_t c = 'A'; c <= 'F'; ++c) {
      std::optional<GlyphPixels> glyph = glyphs.glyphFor(c);
      ASSERT_TRUE(glyph) << "mode " << mode;
      EXPECT_EQ(glyph->width, 8);
      EXPECT_EQ(glyph->height, 8);
      EXPECT_EQ(glyph->left, 0);
      EXPECT_EQ(glyph->top, 8);
      EXPECT_EQ(glyph->advance, 8);
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          EXPECT_EQ(glyph->at(column, row), fontBit(fnt, static_cast<int>(c), column, row))
              << "mode " << mode << " " << static_cast<char>(c) << " at " << column << "," << row;
        }
      }
    }
    EXPECT_FALSE(glyphs.glyphFor('G'));  // not in the font
  }
}

std::string errorOf(const std::string& scene, const std::bitset<256>& codes = sampleCodes()) {
  SceneGlyphs glyphs("s.dat", codes, Charset::kCp437);
  try {
    readScene(scene, "s.dat", glyphs);
  } catch (const ToolError& error) {
    return error.what();
  }
  // An accepted scene gives an empty string, which fails the comparison with an expected message.
  return "";
}

TEST(SceneGlyphsTest, RefusesScenesThatCannotBeTheFontsOwn) {
  std::vector<std::string> lines = scene_test::linesOf(scene_test::sampleScene(0));
  // The header alone: glyphray stopped before the first character.
  EXPECT_EQ(errorOf(scene_test::joinLines({lines[0], lines[1]})),
            "s.dat: declares no character: glyphray stopped before the first one (it reads a "
            "key before each character; run it as `yes | glyphray -3 NAME`)");
  // One sphere line repeated past what an 8-byte cell can make, in a glyph
  // the text does not even use.
  std::size_t sphere = 0;
  while (lines[sphere].find("SPHERE") == std::string::npos) ++sphere;
  std::vector<std::string> repeated(lines.begin(), lines.begin() + static_cast<long>(sphere));
  for (int i = 0; i < 65; ++i) repeated.push_back(lines[sphere]);
  // Skips the original sphere line, since the 65 copies already replace it.
  repeated.insert(repeated.end(), lines.begin() + static_cast<long>(sphere) + 1, lines.end());
  EXPECT_EQ(errorOf(scene_test::joinLines(repeated), {}),
            "s.dat:" + std::to_string(sphere + 65) +
                ": more primitives in one object than its cell of 8 bytes can make (64)");
}

TEST(SceneGlyphsTest, NamesEveryCharacterWithoutACode) {
  try {
    // The second € is not reported again: each missing character appears once, at its first
    // position, while ä has a Latin-1 code.
    codesOf(splitText("a€b\n☺€ä", "TEXT"), Charset::kLatin1);
    FAIL() << "no error";
  } catch (const ToolError& error) {
    EXPECT_STREQ(error.what(),
                 "TEXT: characters with no code in latin1: '€' (U+20AC) at line 1, column 2, "
                 "'☺' (U+263A) at line 2, column 1");
  }
  EXPECT_EQ(codesOf(splitText("Aé", "TEXT"), Charset::kCp437).count(), 2u);
}

}  // namespace
}  // namespace glyphray
