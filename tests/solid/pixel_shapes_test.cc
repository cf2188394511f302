#include "solid/pixel_shapes.h"

#include <gtest/gtest.h>

#include "solid/solid_test_support.h"

namespace glyphray {
namespace {

using namespace solid_test;

// Two placements of an L of three pixels, the second a line below.
TextModel lModel(PixelMode mode) {
  TextModel model;
  model.mode = mode;
  model.pixelMm = 2;
  GlyphPixels glyph;
  glyph.width = 2, glyph.height = 2, glyph.left = 1, glyph.top = 3, glyph.advance = 3;
  glyph.lit = {1, 0, 1, 1};
  model.glyphs.push_back(glyph);
  model.placements.push_back({0, 0, 0, U'L', 0});
  model.placements.push_back({0, 4, -5, U'L', 1});
  return model;
}

TEST(PixelShapesTest, SpheresAndDotsAreClosedEllipsoidsWithAnExactBox) {
  struct Case {
    const char* name;
    PixelMode mode;
    bool scaledFirst;
    bool upright;
    double radiusZ;  // pixels
    Point3 size;     // mm
  };
  // Pixel centres of the text: x 1.5 to 6.5, y 2.5 to -3.5 (pixels).
  const Case cases[] = {
      {"spheres", PixelMode::kSpheres, true, false, 0.5, {12, 14, 2}},
      {"spheres upright", PixelMode::kSpheres, true, true, 0.5, {12, 2, 14}},
      {"dots", PixelMode::kDots, true, false, 0.01, {12, 14, 0.04}},
      // Moved before being scaled: centres at half their offsets from the
      // pen, x 0.75 to 4 + 1.25 and y 1.25 to -5 + 0.75 (pixels).
      {"dots moved first", PixelMode::kDots, false, false, 0.01, {11, 13, 0.04}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextModel model = lModel(c.mode);
    model.dotsScaledFirst = c.scaledFirst;
    CollectingSink sink;
    buildPixelShapes(model, {.upright = c.upright}, sink);
    EXPECT_EQ(sink.pieces[Part::kText], 2);
    // Neighbours touch at a corner, so each ellipsoid is checked alone:
    // 16 triangles round each pole, two per quad between.
    const std::size_t each = 2 * kSphereSegments * (kSphereRings - 1);
    ASSERT_EQ(sink.triangles.size(), 6 * each);
    for (std::size_t first = 0; first < sink.triangles.size(); first += each) {
      EdgeReport report = checkEdges({sink.triangles.begin() + static_cast<long>(first),
                                      sink.triangles.begin() + static_cast<long>(first + each)});
      EXPECT_TRUE(report.problems.empty()) << report.problems[0];
      EXPECT_EQ(report.parts, 1);
      EXPECT_EQ(report.genus, std::vector<long>{0});
      EXPECT_EQ(report.degenerate, 0);
    }
    // A tessellated ellipsoid holds a little less than the true one.
    const double full = 6 * 4.0 / 3 * M_PI * 1 * 1 * (c.radiusZ * 2);
    const double volume = volumeOf(sink.triangles);
    EXPECT_GT(volume, 0.85 * full);
    EXPECT_LT(volume, full);
    const Box3 box = boxOf(sink.triangles);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(box.low[i], 0, 1e-9) << i;
      EXPECT_NEAR(box.high[i], c.size[i], 1e-9) << i;
    }
  }
}

TEST(PixelShapesTest, SquaresAreFlatUnitSquaresFacingTheReader) {
  for (bool upright : {false, true}) {
    SCOPED_TRACE(upright);
    CollectingSink sink;
    buildPixelShapes(lModel(PixelMode::kSquares), {.upright = upright}, sink);
    ASSERT_EQ(sink.triangles.size(), 12u);
    double area = 0;
    for (const Triangle& t : sink.triangles) {
      const Point3 u{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
      const Point3 w{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
      // The normal, flat: +Z; upright: -Y.
      const double toward = upright ? -(u[2] * w[0] - u[0] * w[2]) : u[0] * w[1] - u[1] * w[0];
      EXPECT_GT(toward, 0);
      area += toward / 2;
      for (const Point3& p : t) EXPECT_EQ(p[upright ? 1 : 2], 0);
    }
    EXPECT_NEAR(area, 6 * 4, 1e-9);
  }
}

TEST(PixelShapesTest, BoxesAreLeftToTheSolidBuilder) {
  CollectingSink sink;
  buildPixelShapes(lModel(PixelMode::kBoxes), {}, sink);
  EXPECT_TRUE(sink.triangles.empty());
}

}  // namespace
}  // namespace glyphray
