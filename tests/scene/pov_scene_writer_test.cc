/*
 * Checks the box computed for a text grid from its column and row counts alone.
 */
#include "scene/pov_scene_writer.h"

#include <gtest/gtest.h>

namespace glyphray {
namespace {

TEST(FrameBoxTest, TextBoxCoversEveryCellOfEveryLine) {
  TextLayout layout;
  layout.columns = 3;
  layout.rows = 2;
  Box3 box = textBox(layout, 8, 8, 1.25);
  // Pixel centres sit on whole units, so edges fall at halves: low y is (-8 - 0.5) * 1.25.
  EXPECT_EQ(box.low, (Vec3{0.625, -10.625, -0.625}));
  EXPECT_EQ(box.high, (Vec3{30.625, 9.375, 0.625}));
}

}  // namespace
}  // namespace glyphray
