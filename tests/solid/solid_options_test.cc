/*
 * Checks which options problemWith turns down for a given pixel size, and that depthOf falls back
 * to one pixel when no depth is set. The two meet in the engraving cases, where a depth left unset
 * must still be shallower than the plate.
 */
#include "solid/solid_options.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glyphray {
namespace {

TEST(SolidOptionsTest, NamesWhatCannotBeBuilt) {
  struct Case {
    const char* name;
    SolidOptions options;
    double pixelMm;
    const char* problem;  // a part of the sentence; nullptr: fine
  };
  // Comparisons with NaN are false, so a plain test for a negative depth would let it through.
  const double nan = std::nan("");
  const Case cases[] = {
      {"defaults", {}, 1, nullptr},
      {"plate, hole and engraving",
       {.depthMm = 1, .plateMm = 2, .holeMm = 4, .engrave = true},
       1,
       nullptr},
      {"upright with a plate", {.upright = true, .plateMm = 1}, 0.5, nullptr},
      {"no pixel size", {}, 0, "pixel size"},
      {"negative depth", {.depthMm = -1}, 1, "depth"},
      {"depth not a number", {.depthMm = nan}, 1, "depth"},
      {"negative plate", {.plateMm = -1}, 1, "plate thickness"},
      {"hole without plate", {.holeMm = 3}, 1, "hole needs a plate"},
      {"engraving without plate", {.engrave = true}, 1, "engraved text needs a plate"},
      {"plate without margin", {.plateMm = 1, .marginMm = 0}, 1, "margin"},
      {"engraved through the plate", {.depthMm = 2, .plateMm = 2, .engrave = true}, 1, "shallower"},
      // The default depth is one pixel: 3 mm here, deeper than the plate.
      {"default depth through the plate", {.plateMm = 2, .engrave = true}, 3, "shallower"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> problem = problemWith(c.options, c.pixelMm);
    if (c.problem == nullptr) {
      // The message is evaluated only on failure, when problem does hold a value.
      EXPECT_FALSE(problem) << *problem;
    } else {
      // Must be an ASSERT, since the next line reads the value. It ends the test, so later cases
      // are not tried.
      ASSERT_TRUE(problem);
      EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
  }
}

TEST(SolidOptionsTest, DepthDefaultsToOnePixel) {
  EXPECT_EQ(depthOf({}, 1.25), 1.25);
  EXPECT_EQ(depthOf({.depthMm = 3}, 1.25), 3);
}

}  // namespace
}  // namespace glyphray
