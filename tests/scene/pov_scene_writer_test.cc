#include "scene/pov_scene_writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glyphray {
namespace {

// Where a point lands in the picture of a POV-Ray camera given by location,
// look_at and horizontal angle (sky y, right = aspect): -1 to 1 across,
// -1 to 1 up, worked out here from the camera's own definition.
std::array<double, 2> project(const CameraFrame& frame, double aspect, const Vec3& point) {
  Vec3 d = {frame.lookAt[0] - frame.location[0], frame.lookAt[1] - frame.location[1],
            frame.lookAt[2] - frame.location[2]};
  double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (double& v : d) v /= length;
  // right = sky x direction (POV-Ray's left-handed cross product), up = direction x right.
  Vec3 right = {d[2], 0, -d[0]};
  double rl = std::sqrt(right[0] * right[0] + right[2] * right[2]);
  for (double& v : right) v /= rl;
  Vec3 up = {d[1] * right[2] - d[2] * right[1], d[2] * right[0] - d[0] * right[2],
             d[0] * right[1] - d[1] * right[0]};
  Vec3 q = {point[0] - frame.location[0], point[1] - frame.location[1],
            point[2] - frame.location[2]};
  double depth = q[0] * d[0] + q[1] * d[1] + q[2] * d[2];
  double across = (q[0] * right[0] + q[1] * right[1] + q[2] * right[2]) / depth;
  double high = (q[0] * up[0] + q[1] * up[1] + q[2] * up[2]) / depth;
  double half = std::tan(frame.angle / 2 * M_PI / 180);
  return {across / half, high / (half / aspect)};
}

TEST(FrameBoxTest, KeepsTheWholeTextInThePictureAndFillsIt) {
  struct Case {
    Box3 box;
    double aspect;
  };
  const Case cases[] = {
      {{{0.625, -0.625, -0.625}, {50.625, 9.375, 0.625}}, 800.0 / 300},   // one line of five
      {{{0.625, -30.625, -0.625}, {10.625, 9.375, 0.625}}, 800.0 / 300},  // a tall column
      {{{0.5, -0.5, -0.5}, {400.5, 9.5, 0.5}}, 1.0},  // long line, square picture
      {{{0.5, -0.5, -0.5}, {0.5, 9.5, 0.5}}, 4.0},    // zero-width glyphs
  };
  for (const Case& c : cases) {
    CameraFrame frame = frameBox(c.box, c.aspect);
    double lowX = 9, highX = -9, lowY = 9, highY = -9;
    for (int i = 0; i < 8; ++i) {
      Vec3 corner = {(i & 1) ? c.box.high[0] : c.box.low[0], (i & 2) ? c.box.high[1] : c.box.low[1],
                     (i & 4) ? c.box.high[2] : c.box.low[2]};
      auto [x, y] = project(frame, c.aspect, corner);
      lowX = std::min(lowX, x), highX = std::max(highX, x);
      lowY = std::min(lowY, y), highY = std::max(highY, y);
    }
    // Inside with a margin, centred, and as large as the margin allows in
    // one direction.
    EXPECT_GE(lowX, -0.95);
    EXPECT_LE(highX, 0.95);
    EXPECT_GE(lowY, -0.95);
    EXPECT_LE(highY, 0.95);
    EXPECT_NEAR(lowX + highX, 0, 0.02);
    EXPECT_NEAR(lowY + highY, 0, 0.02);
    EXPECT_GT(std::max(highX - lowX, highY - lowY), 1.8);
    // Seen from in front and above, so the tops and the fronts show.
    EXPECT_LT(frame.location[2], c.box.low[2]);
    EXPECT_GT(frame.location[1], frame.lookAt[1]);
  }
}

TEST(FrameBoxTest, TextBoxCoversEveryCellOfEveryLine) {
  TextLayout layout;
  layout.columns = 3;
  layout.rows = 2;
  Box3 box = textBox(layout, 8, 8, 1.25);
  EXPECT_EQ(box.low, (Vec3{0.625, -10.625, -0.625}));
  EXPECT_EQ(box.high, (Vec3{30.625, 9.375, 0.625}));
}

}  // namespace
}  // namespace glyphray
