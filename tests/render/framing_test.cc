#include "render/framing.h"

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

Box3 boxOf(const Vec3& low, const Vec3& high) {
  Box3 box;
  box.add(low);
  box.add(high);
  return box;
}

TEST(FramingTest, KeepsTheWholeBoxInThePictureAndFillsItFromEveryView) {
  struct Case {
    Box3 box;
    double aspect;
  };
  const Case cases[] = {
      {boxOf({0.625, -0.625, -0.625}, {50.625, 9.375, 0.625}), 800.0 / 300},   // a word
      {boxOf({0.625, -30.625, -0.625}, {10.625, 9.375, 0.625}), 800.0 / 300},  // a tall column
      {boxOf({0.5, -0.5, -0.5}, {400.5, 9.5, 0.5}), 1.0},  // a long line, square picture
      {boxOf({0.5, -0.5, -0.5}, {0.5, 9.5, 0.5}), 4.0},    // no width at all
      {boxOf({0, 0, -3}, {120, 60, 2}), 0.5},              // a plate, tall picture
  };
  for (ViewKind view : {ViewKind::kFront, ViewKind::kAngle, ViewKind::kTop}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(static_cast<int>(view));
      CameraFrame frame = frameBox(c.box, c.aspect, view);
      double lowX = 9, highX = -9, lowY = 9, highY = -9;
      for (int i = 0; i < 8; ++i) {
        Vec3 corner = {(i & 1) ? c.box.high[0] : c.box.low[0],
                       (i & 2) ? c.box.high[1] : c.box.low[1],
                       (i & 4) ? c.box.high[2] : c.box.low[2]};
        auto [x, y] = project(frame, c.aspect, corner);
        lowX = std::min(lowX, x), highX = std::max(highX, x);
        lowY = std::min(lowY, y), highY = std::max(highY, y);
      }
      // Inside with a margin, centred, and as large as the margin allows in
      // one direction.
      EXPECT_GE(lowX, -0.9);
      EXPECT_LE(highX, 0.9);
      EXPECT_GE(lowY, -0.9);
      EXPECT_LE(highY, 0.9);
      EXPECT_NEAR(lowX + highX, 0, 0.02);
      EXPECT_NEAR(lowY + highY, 0, 0.02);
      EXPECT_GT(std::max(highX - lowX, highY - lowY), 1.7);
      // Always from the side the text faces, never from below.
      EXPECT_LT(frame.location[2], c.box.low[2]);
      EXPECT_GE(frame.location[1], frame.lookAt[1]);
      if (view == ViewKind::kFront) {
        EXPECT_NEAR(frame.location[1], frame.lookAt[1], 1e-9);
      }
    }
  }
  // The top view looks down more steeply than the angled one.
  const Box3 word = cases[0].box;
  auto steepness = [&](ViewKind view) {
    CameraFrame f = frameBox(word, 800.0 / 300, view);
    return (f.location[1] - f.lookAt[1]) / (f.lookAt[2] - f.location[2]);
  };
  EXPECT_GT(steepness(ViewKind::kTop), 2 * steepness(ViewKind::kAngle));
}

TEST(FramingTest, PixelsAcrossAndTheLegibilityWarning) {
  // Straight in front of a line 100 units long, framed in a picture 800
  // pixels wide: the line takes the framed part of the width.
  const Box3 line = boxOf({0, 0, 0}, {100, 0, 0});
  const PictureSize size{800, 300};
  CameraFrame frame = frameBox(line, 800.0 / 300, ViewKind::kFront);
  const double whole = pixelsAcross(frame, size, {50, 0, 0}, 100);
  EXPECT_NEAR(whole, 800 * 0.88, 8);
  EXPECT_NEAR(pixelsAcross(frame, size, {50, 0, 0}, 10), whole / 10, 1);

  EXPECT_FALSE(legibilityWarning(6, size));
  EXPECT_FALSE(legibilityWarning(40, size));
  std::optional<std::string> warning = legibilityWarning(2.6, size);
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("--wrap"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("800 x 300"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("2.6 pixels"), std::string::npos) << *warning;
}

}  // namespace
}  // namespace glyphray
