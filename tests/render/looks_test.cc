/*
 * Checks how the words a user types for a colour, background, floor, view or quality become
 * values, and how those values become POV-Ray switches. The parsers answer with an optional, so
 * both the value of an accepted word and the empty answer to a refused one are tested. Where
 * colors.inc is installed, the colour table is also compared with it, and a name missing on either
 * side fails. No test leaves state behind for another.
 */
#include "render/looks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace glyphray {
namespace {

TEST(LooksTest, ColorsByNameAndByWebCode) {
  struct Case {
    const char* text;
    std::optional<Rgb> expected;
  };
  const Case cases[] = {
      {"Red", Rgb{1, 0, 0}},
      {"red", Rgb{1, 0, 0}},
      {"SKYBLUE", Rgb{0.196078, 0.6, 0.8}},
      {"Gray50", Rgb{0.5, 0.5, 0.5}},
      {"MandarinOrange", Rgb{0.89, 0.47, 0.2}},
      {"Very_Light_Purple", Rgb{0.94, 0.81, 0.99}},
      // sRGB bytes into linear light: 0x80 is 0.2158605, 0xff is 1.
      {"#ff0000", Rgb{1, 0, 0}},
      {"#80FF00", Rgb{0.2158605, 1, 0}},
      {"#000000", Rgb{0, 0, 0}},
      {"Clear", std::nullopt},  // a filter in colors.inc, not a colour
      {"Redd", std::nullopt},
      {"", std::nullopt},
      {"#ff000", std::nullopt},
      {"#ff00000", std::nullopt},
      {"#gg0000", std::nullopt},
      {"ff0000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Rgb> got = parseColor(c.text);
    // An ASSERT, because the lines below would read an empty optional if only one side had a
    // value. Past it, an empty answer was the expected one and nothing is left to compare.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_NEAR(got->red, c.expected->red, 1e-6);
    EXPECT_NEAR(got->green, c.expected->green, 1e-6);
    EXPECT_NEAR(got->blue, c.expected->blue, 1e-6);
  }
}

// Every name colors.inc declares with a colour value, read from the file
// itself when Debian's povray-includes is there: the table knows them all
// and nothing else.
TEST(LooksTest, KnowsTheNamesOfColorsInc) {
  std::ifstream file("/usr/share/povray-3.7/include/colors.inc");
  if (!file) GTEST_SKIP() << "colors.inc missing (Debian povray-includes)";
  std::stringstream text;
  text << file.rdbuf();
  // "#declare NAME = VALUE;" where VALUE is a colour: "color ...", "rgb
  // ..." (not "rgbf", a filter) or White times a number.
  std::vector<std::string> declared;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword, name, equals, value;
    if (!(words >> keyword >> name >> equals >> value)) continue;
    if (keyword != "#declare" || equals != "=") continue;
    // "rgb" must be the whole word or run straight into "<", so "rgb <1,0,0>" and "rgb<1,0,0>"
    // both count while "rgbf" matches neither.
    if (value.rfind("color", 0) == 0 || value == "rgb" || value.rfind("rgb<", 0) == 0 ||
        value.rfind("White", 0) == 0) {
      declared.push_back(name);
    }
  }
  std::vector<std::string> known;
  for (std::string_view name : colorNames()) known.emplace_back(name);
  std::sort(declared.begin(), declared.end());
  // Duplicates are dropped from the declared names only: a name that colorNames() lists twice
  // still fails the comparison.
  declared.erase(std::unique(declared.begin(), declared.end()), declared.end());
  std::sort(known.begin(), known.end());
  EXPECT_EQ(known, declared);
  // Two empty lists would be equal too; the lower bound catches a run in which neither side
  // yielded names.
  EXPECT_GE(known.size(), 120u);
}

TEST(LooksTest, TheOtherChoices) {
  EXPECT_EQ(parseBackground("transparent")->transparent, true);
  EXPECT_EQ(parseBackground("White")->transparent, false);
  EXPECT_EQ(parseBackground("White")->color, (Rgb{1, 1, 1}));
  EXPECT_FALSE(parseBackground("none"));
  EXPECT_EQ(parseFloor("checker"), FloorKind::kChecker);
  EXPECT_EQ(parseFloor("plain"), FloorKind::kPlain);
  EXPECT_EQ(parseFloor("none"), FloorKind::kNone);
  // Case matters here, unlike in the colour names, where "red" and "Red" are the same.
  EXPECT_FALSE(parseFloor("Checker"));
  EXPECT_EQ(parseView("front"), ViewKind::kFront);
  EXPECT_EQ(parseView("angle"), ViewKind::kAngle);
  EXPECT_EQ(parseView("top"), ViewKind::kTop);
  EXPECT_FALSE(parseView("side"));
  EXPECT_EQ(parseQuality("draft"), Quality::kDraft);
  EXPECT_EQ(parseQuality("normal"), Quality::kNormal);
  EXPECT_EQ(parseQuality("high"), Quality::kHigh);
  EXPECT_FALSE(parseQuality(""));
}

TEST(LooksTest, PovraySwitchesFollowQualityAndBackground) {
  Looks looks;
  looks.quality = Quality::kDraft;
  EXPECT_EQ(povraySwitches(looks), (std::vector<std::string>{"-A"}));
  looks.quality = Quality::kNormal;
  looks.background.transparent = true;
  EXPECT_EQ(povraySwitches(looks), (std::vector<std::string>{"+A0.3", "+UA"}));
  looks.quality = Quality::kHigh;
  looks.background.transparent = false;
  std::vector<std::string> high = povraySwitches(looks);
  // Only the first switch is fixed for high quality; others may follow it, but not +UA once the
  // background is opaque again.
  EXPECT_EQ(high.front(), "+A0.1");
  EXPECT_EQ(std::count(high.begin(), high.end(), "+UA"), 0);
}

}  // namespace
}  // namespace glyphray
