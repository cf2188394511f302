#include "solid/fine_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace glyphray {
namespace {

// A region of the pixels drawn as rows of '#' (top row first), with its
// lower left pixel at (x0, y0).
FineRegion regionOf(const std::vector<std::string>& rows, long x0 = 0, long y0 = 0) {
  const long height = static_cast<long>(rows.size());
  FineRegion region({x0, y0, x0 + static_cast<long>(rows[0].size()), y0 + height});
  for (long r = 0; r < height; ++r) {
    for (long c = 0; c < static_cast<long>(rows[static_cast<std::size_t>(r)].size()); ++c) {
      if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#') {
        region.light(x0 + c, y0 + height - 1 - r);
      }
    }
  }
  region.trace();
  return region;
}

// Whether `ring` is `expected` read from some point on.
bool sameCycle(const std::vector<UnitPoint>& ring, const std::vector<UnitPoint>& expected) {
  if (ring.size() != expected.size()) return false;
  for (std::size_t shift = 0; shift < ring.size(); ++shift) {
    bool same = true;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      same = same && ring[(i + shift) % ring.size()] == expected[i];
    }
    if (same) return true;
  }
  return false;
}

TEST(FineRegionTest, CornerContactGetsAPostAndOneRing) {
  FineRegion region = regionOf({".#", "#."});
  EXPECT_EQ(region.connectors(), 1);
  EXPECT_EQ(region.solids(), 1);
  ASSERT_EQ(region.rings().size(), 1u);
  const FineRing& ring = region.rings()[0];
  EXPECT_TRUE(ring.outer);
  EXPECT_EQ(ring.gap, 0);
  // Counter-clockwise round both pixels and the post [7, 9] x [7, 9].
  EXPECT_TRUE(sameCycle(ring.points, {{0, 0},
                                      {8, 0},
                                      {8, 7},
                                      {9, 7},
                                      {9, 8},
                                      {16, 8},
                                      {16, 16},
                                      {8, 16},
                                      {8, 9},
                                      {7, 9},
                                      {7, 8},
                                      {0, 8}}));
}

TEST(FineRegionTest, StraightRunsAreOneSideAndHolesRunClockwise) {
  // A frame with an island: the frame's outer ring, its hole, the island.
  FineRegion region = regionOf({"#####", "#...#", "#.#.#", "#...#", "#####"}, -3, 10);
  EXPECT_EQ(region.connectors(), 0);
  EXPECT_EQ(region.solids(), 2);
  EXPECT_EQ(region.gaps(), 2);
  ASSERT_EQ(region.rings().size(), 3u);
  int outer = 0;
  for (const FineRing& ring : region.rings()) {
    EXPECT_EQ(ring.points.size(), 4u) << "collinear sides merged";
    long x0 = 1 << 30, x1 = -x0;
    for (const UnitPoint& p : ring.points) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
    if (ring.outer) {
      ++outer;
      // The frame (5 pixels from x = -3) round the outside, the island (1
      // pixel at x = -1) inside the hole.
      const bool frame = x1 - x0 == 40;
      EXPECT_TRUE(frame || x1 - x0 == 8);
      EXPECT_EQ(ring.gap, frame ? 0 : 1);
      EXPECT_EQ(x0, frame ? -24 : -8);
    } else {
      EXPECT_EQ(ring.gap, 1);
      EXPECT_EQ(x1 - x0, 24);
    }
  }
  EXPECT_EQ(outer, 2);
}

TEST(FineRegionTest, CornersWithAThirdPixelNeedNoPost) {
  const std::vector<std::vector<std::string>> cases = {
      {"##", "#."}, {"##", "##"}, {"#.", "#."}, {"#..", "..#"}};
  for (const auto& rows : cases) {
    FineRegion region = regionOf(rows);
    EXPECT_EQ(region.connectors(), 0) << rows[0] << "/" << rows[1];
  }
  EXPECT_EQ(regionOf({"#.#", ".#.", "#.#"}).connectors(), 4);
  EXPECT_EQ(regionOf({"#.#", ".#.", "#.#"}).solids(), 1);
}

}  // namespace
}  // namespace glyphray
