#include "solid/polygon_triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

namespace glyphray {
namespace {

using Rings = std::vector<std::vector<Point2>>;

double ringArea(const std::vector<Point2>& ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point2& a = ring[i];
    const Point2& b = ring[(i + 1) % ring.size()];
    sum += a[0] * b[1] - b[0] * a[1];
  }
  return sum / 2;
}

// Checks a triangulation of `rings` apart from the code that made it: every
// triangle counter-clockwise with an area, the areas adding up to the
// polygon's, every ring edge the side of exactly one triangle in its own
// direction, every other side shared by two triangles in opposite
// directions (so no corner lies inside another triangle's side).
void expectCovers(const Rings& rings) {
  std::vector<Point2> points;
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> ringEdges;
  double area = 0;
  for (const auto& ring : rings) {
    const auto first = static_cast<std::uint32_t>(points.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
      points.push_back(ring[i]);
      ringEdges[{first + static_cast<std::uint32_t>(i),
                 first + static_cast<std::uint32_t>((i + 1) % ring.size())}] = 0;
    }
    area += ringArea(ring);
  }
  const auto triangles = triangulatePolygon(rings);
  // n corners and h holes make n + 2h - 2 triangles.
  EXPECT_EQ(triangles.size(), points.size() + 2 * (rings.size() - 1) - 2);
  std::map<std::pair<Point2, Point2>, int> sides;
  double covered = 0;
  for (const auto& t : triangles) {
    const double a = ringArea({points[t[0]], points[t[1]], points[t[2]]});
    EXPECT_GT(a, 0);
    covered += a;
    for (std::size_t k = 0; k < 3; ++k) {
      std::pair<std::uint32_t, std::uint32_t> edge{t[k], t[(k + 1) % 3]};
      auto ringEdge = ringEdges.find(edge);
      if (ringEdge != ringEdges.end()) {
        ++ringEdge->second;
      } else {
        ++sides[{points[edge.first], points[edge.second]}];
      }
    }
  }
  EXPECT_NEAR(covered, area, 1e-9 * std::abs(area));
  for (const auto& [edge, uses] : ringEdges) EXPECT_EQ(uses, 1) << "ring edge from " << edge.first;
  for (const auto& [side, uses] : sides) {
    auto back = sides.find({side.second, side.first});
    EXPECT_TRUE(uses == 1 && back != sides.end() && back->second == 1)
        << "side (" << side.first[0] << "," << side.first[1] << ")-(" << side.second[0] << ","
        << side.second[1] << ")";
  }
}

std::vector<Point2> rectangle(double x0, double y0, double x1, double y1, bool hole = false) {
  std::vector<Point2> ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (hole) std::reverse(ring.begin(), ring.end());
  return ring;
}

TEST(PolygonTriangulatorTest, CoversPolygonsWithHolesFromTheirCornersOnly) {
  struct Case {
    const char* name;
    Rings rings;
  };
  std::vector<Point2> circle;
  for (int k = 0; k < 48; ++k) {
    circle.push_back(
        {5 + 1.5 * std::cos(-2 * M_PI * k / 48), 5 + 1.5 * std::sin(-2 * M_PI * k / 48)});
  }
  const Case cases[] = {
      {"square", {rectangle(0, 0, 8, 8)}},
      {"corners on straight sides",
       {{{0, 0}, {4, 0}, {8, 0}, {8, 3}, {8, 8}, {5, 8}, {0, 8}, {0, 6}}}},
      {"comb",
       {{{0, 0},
         {24, 0},
         {24, 16},
         {20, 16},
         {20, 4},
         {16, 4},
         {16, 16},
         {12, 16},
         {12, 4},
         {8, 4},
         {8, 16},
         {4, 16},
         {4, 4},
         {0, 4}}}},
      {"frame", {rectangle(0, 0, 40, 40), rectangle(8, 8, 32, 32, true)}},
      // Holes whose rightmost corners line up with each other and with
      // corners of the outer ring: bridges must not run along a side.
      {"holes in a row",
       {rectangle(0, 0, 64, 24), rectangle(8, 8, 16, 16, true), rectangle(24, 8, 32, 16, true),
        rectangle(40, 8, 48, 16, true)}},
      {"holes one above the other",
       {rectangle(0, 0, 24, 56), rectangle(8, 8, 16, 16, true), rectangle(8, 24, 16, 32, true),
        rectangle(8, 40, 16, 48, true)}},
      {"letter with a post",
       {{{0, 0},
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
         {0, 8}}}},
      {"plate with a round hole and a letter",
       {{{0, 0}, {30.25, 0}, {30.25, 10.5}, {0, 10.5}}, circle, rectangle(16, 2, 24, 8, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectCovers(c.rings);
  }
}

TEST(PolygonTriangulatorTest, ThreePointsOnALineAreNoTriangle) {
  // Inexact corners on one line with the corner of a plate: no sliver.
  const double m = 2.0 / 0.09375;  // a margin of 2 mm in eighths of 0.75 mm
  Rings rings{{{-m, -m}, {40, -m}, {40, 40}, {-m, 40}},
              {{8, 8}, {8, 16}, {16, 16}, {16, 24}, {24, 24}, {24, 8}}};
  expectCovers(rings);
}

TEST(PolygonTriangulatorTest, RefusesWhatIsNoPolygon) {
  EXPECT_THROW(triangulatePolygon({{{0, 0}, {1, 0}}}), std::logic_error);
  EXPECT_THROW(triangulatePolygon({{{0, 0}, {1, 0}, {2, 0}}}), std::logic_error);
  EXPECT_TRUE(triangulatePolygon({}).empty());
}

}  // namespace
}  // namespace glyphray
