#include "convert/glyph_walker.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "convert/failure_locations.h"
#include "convert/walk_fixture.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

using Lines = std::vector<std::string>;

TEST(GlyphWalkerTest, WalksTopRowFirstAndEveryPixelOfTheByte) {
  // "##" over "# ": y counts down from the top, x from 1 at the left.
  const WalkOutput out = walkGlyphs(PixelMode::kSpheres, {2, 2, 1}, bytesOf({0xC0, 0x80}));
  EXPECT_EQ(out.scene, crlfLines({"          SPHERE < 1  1 0> 0.5 END_SPHERE",
                                  "          SPHERE < 2  1 0> 0.5 END_SPHERE",
                                  "          SPHERE < 1  0 0> 0.5 END_SPHERE"}));
  EXPECT_EQ(out.preview, crlfLines({"##      ", "#       ", "--"}));
  EXPECT_FALSE(out.failure);
}

struct ModeCase {
  PixelMode mode;
  Lines lines;
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode " << static_cast<int>(c.mode);
  }
};

class PrimitiveLineTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PrimitiveLineTest, LitPixelAtTwoSeven) {
  // Eight rows, the top one (y = 7) with only its second pixel lit.
  const WalkOutput out =
      walkGlyphs(GetParam().mode, {8, 8, 1}, bytesOf({0x40, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(out.sceneLines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PrimitiveLineTest,
    ::testing::Values(
        ModeCase{PixelMode::kSpheres, {"          SPHERE < 2  7 0> 0.5 END_SPHERE"}},
        ModeCase{PixelMode::kSquares,
                 {"          TRIANGLE <  1.5   6.5 0> <  2.5   7.5 0> <  2.5   6.5 0> END_TRIANGLE",
                  "          TRIANGLE <  1.5   6.5 0> <  2.5   7.5 0> <  1.5   7.5 0> "
                  "END_TRIANGLE"}},
        // Scaled first, then moved: the dot stays centred on its pixel.
        ModeCase{PixelMode::kDots,
                 {"          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE< 2  7 0> END_QUADRIC"}}));

TEST(GlyphWalkerTest, SurplusPixelsOfTheLastByteAreWalkedLikeAnyOther) {
  const WalkOutput out = walkGlyphs(PixelMode::kSpheres, {5, 1, 1}, bytesOf({0xFF}));
  Lines expected;
  for (int x = 1; x <= 8; ++x) {
    expected.push_back("          SPHERE < " + std::to_string(x) + "  0 0> 0.5 END_SPHERE");
  }
  EXPECT_EQ(out.sceneLines(), expected);
  // The "#" of the surplus pixels stand beyond the end of the dash line.
  EXPECT_EQ(out.preview, crlfLines({"########", "-----"}));
}

TEST(GlyphWalkerTest, NineColumnsTakeTwoBytesAndRunToSixteen) {
  const WalkOutput out = walkGlyphs(PixelMode::kSpheres, {9, 1, 2}, bytesOf({0x00, 0x81}));
  EXPECT_EQ(out.sceneLines(), (Lines{"          SPHERE < 9  0 0> 0.5 END_SPHERE",
                                     "          SPHERE <16  0 0> 0.5 END_SPHERE"}));
  EXPECT_EQ(out.previewLines(), (Lines{"        #      #", "---------"}));
}

TEST(GlyphWalkerTest, BytesBeyondTheWalkedOnesAreReadButNeverLookedAt) {
  // Row length 2 for an 8-pixel glyph: the second byte of each row is read
  // (so the next glyph starts after it) but draws nothing.
  const WalkOutput out = walkGlyphs(PixelMode::kSpheres, {8, 2, 2},
                                    bytesOf({0x80, 0xFF, 0x00, 0xFF, 0x01, 0xFF, 0x00, 0xFF}), 2);
  EXPECT_EQ(out.sceneLines(), (Lines{"          SPHERE < 1  1 0> 0.5 END_SPHERE",
                                     "          SPHERE < 8  1 0> 0.5 END_SPHERE"}));
  EXPECT_EQ(out.previewLines(),
            (Lines{"#       ", "        ", "--------", "       #", "        ", "--------"}));
}

TEST(GlyphWalkerTest, ZeroWidthVisitsNoPixel) {
  // Per glyph three empty rows and an empty dash line, and no face.
  const WalkOutput out = walkGlyphs(PixelMode::kBoxes, {0, 3, 1}, bytesOf({0xFF, 0xFF, 0xFF}), 2);
  EXPECT_EQ(out.scene, "");
  EXPECT_EQ(out.preview, crlfLines({"", "", "", "", "", "", "", ""}));
  EXPECT_FALSE(out.failure);
}

TEST(GlyphWalkerTest, PreviewDrawsCellsAndXSizeDashes) {
  const WalkOutput out = walkGlyphs(PixelMode::kSquares, {5, 3, 1}, bytesOf({0x70, 0x88, 0xF8}));
  EXPECT_EQ(out.preview, crlfLines({" ###    ", "#   #   ", "#####   ", "-----"}));
}

TEST(GlyphWalkerTest, EveryGlyphStartsBelowAnUnlitRow) {
  // Two one-pixel glyphs on top of each other in the file: the second
  // glyph's top pixel gets its upper face, the first glyph's bottom row is
  // not its row above.
  const WalkOutput out = walkGlyphs(PixelMode::kBoxes, {1, 1, 1}, bytesOf({0x80, 0x80}), 2);
  const Lines lines = out.sceneLines();
  ASSERT_EQ(lines.size(), 24u);  // side, upper, front, back, lower, closing
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 12), Lines(lines.begin() + 12, lines.end()));
}

TEST(GlyphWalkerTest, RowShorterThanTheWidthFailsAfterTheBytesThatExist) {
  // Nine columns need two bytes; the row has one. The first byte's pixels
  // are written, then taking the second byte fails, the row left open.
  const WalkOutput out = walkGlyphs(PixelMode::kSpheres, {9, 2, 1}, bytesOf({0x41, 0xFF}));
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->code(), FailureCode::kIllegalFunctionCall);
  EXPECT_EQ(out.failure->where(), location::kTakeRowByte);
  EXPECT_EQ(out.scene, crlfLines({"          SPHERE < 2  1 0> 0.5 END_SPHERE",
                                  "          SPHERE < 8  1 0> 0.5 END_SPHERE"}));
  EXPECT_EQ(out.preview, " #     #");
}

TEST(GlyphWalkerTest, RowLengthZeroFailsAtTheFirstByte) {
  const WalkOutput out = walkGlyphs(PixelMode::kBoxes, {1, 1, 0}, bytesOf({0xFF}));
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->code(), FailureCode::kIllegalFunctionCall);
  EXPECT_EQ(out.scene, "");
  EXPECT_EQ(out.preview, "");
}

TEST(GlyphWalkerTest, WideCoordinatesOverflowTheirField) {
  // x = 100 does not fit "##": the field shows the marker and all digits.
  std::string row(13, '\0');
  row[12] = static_cast<char>(0x10);  // bit 4 of byte 13: x = 12 * 8 + 4 = 100
  const WalkOutput out = walkGlyphs(PixelMode::kDots, {100, 1, 13}, row);
  EXPECT_EQ(
      out.sceneLines(),
      (Lines{"          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE<%100  0 0> END_QUADRIC"}));
}

TEST(GlyphWalkerTest, CoordinatesBeyondTheRenderingTablesGiveTheSameLines) {
  // The top row of a glyph 2100 rows high: y = 2099 is past the values the
  // rendering tables hold, so these lines take the general path.
  const std::string rows(1, static_cast<char>(0x80));
  EXPECT_EQ(walkGlyphs(PixelMode::kSpheres, {1, 2100, 1}, rows).sceneLines(),
            (Lines{"          SPHERE < 1 %2099 0> 0.5 END_SPHERE"}));
  EXPECT_EQ(walkGlyphs(PixelMode::kSquares, {1, 2100, 1}, rows).sceneLines(),
            (Lines{"          TRIANGLE <  0.5 %2098.5 0> <  1.5 %2099.5 0> <  1.5 %2098.5 0> "
                   "END_TRIANGLE",
                   "          TRIANGLE <  0.5 %2098.5 0> <  1.5 %2099.5 0> <  0.5 %2099.5 0> "
                   "END_TRIANGLE"}));
}

}  // namespace
}  // namespace glyphray
