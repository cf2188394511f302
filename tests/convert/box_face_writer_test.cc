#include "convert/box_face_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "convert/walk_fixture.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

using Lines = std::vector<std::string>;
using Point = std::array<double, 3>;  // x, y, z

struct Face {
  char tag;
  std::array<Point, 3> corners;
};

// The line the box writer must produce for `face`, rendered here with
// printf, independently of the template formatter (valid for the small
// exact halves these tests use).
std::string faceLine(const Face& face) {
  std::string line = std::string("    {") + face.tag + "}   TRIANGLE";
  for (const Point& p : face.corners) {
    char corner[40];
    std::snprintf(corner, sizeof corner, " <%5.1f %5.1f %s>", p[0], p[1],
                  p[2] < 0 ? "-0.5" : " 0.5");
    line += corner;
  }
  return line + " END_TRIANGLE";
}

Face parseFace(const std::string& line) {
  Face face{};
  Point& a = face.corners[0];
  Point& b = face.corners[1];
  Point& c = face.corners[2];
  const int fields =
      std::sscanf(line.c_str(),
                  "    {%c}   TRIANGLE <%lf %lf %lf> <%lf %lf %lf> <%lf %lf %lf> "
                  "END_TRIANGLE",
                  &face.tag, &a[0], &a[1], &a[2], &b[0], &b[1], &b[2], &c[0], &c[1], &c[2]);
  EXPECT_EQ(fields, 10) << line;
  return face;
}

std::vector<Face> parseFaces(const WalkOutput& out) {
  std::vector<Face> faces;
  for (const std::string& line : out.sceneLines()) faces.push_back(parseFace(line));
  return faces;
}

// One face pair in short: its tag and the centre of the square it covers,
// e.g. "l(7.5,0,0)" for a side in the plane x = 7.5 around row 0.
std::vector<std::string> pairSummaries(const std::vector<Face>& faces) {
  std::vector<std::string> pairs;
  EXPECT_EQ(faces.size() % 2, 0u);
  for (std::size_t i = 0; i + 1 < faces.size(); i += 2) {
    EXPECT_EQ(faces[i].tag, faces[i + 1].tag);
    Point low{1e9, 1e9, 1e9};
    Point high{-1e9, -1e9, -1e9};
    for (const Face* f : {&faces[i], &faces[i + 1]}) {
      for (const Point& p : f->corners) {
        for (std::size_t k = 0; k < 3; ++k) {
          low[k] = std::min(low[k], p[k]);
          high[k] = std::max(high[k], p[k]);
        }
      }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%c(%g,%g,%g)", faces[i].tag, (low[0] + high[0]) / 2,
                  (low[1] + high[1]) / 2, (low[2] + high[2]) / 2);
    pairs.emplace_back(text);
  }
  return pairs;
}

TEST(BoxFaceWriterTest, WorkedExampleEveryLine) {
  // "##" over "# ": 14 pairs in the order the walk meets them.
  const Face expected[] = {
      {'l', {{{0.5, 0.5, -0.5}, {0.5, 1.5, 0.5}, {0.5, 1.5, -0.5}}}},
      {'l', {{{0.5, 0.5, -0.5}, {0.5, 1.5, 0.5}, {0.5, 0.5, 0.5}}}},
      {'t', {{{0.5, 1.5, 0.5}, {1.5, 1.5, -0.5}, {0.5, 1.5, -0.5}}}},
      {'t', {{{0.5, 1.5, 0.5}, {1.5, 1.5, -0.5}, {1.5, 1.5, 0.5}}}},
      {'F', {{{0.5, 0.5, -0.5}, {1.5, 1.5, -0.5}, {1.5, 0.5, -0.5}}}},
      {'F', {{{0.5, 0.5, -0.5}, {1.5, 1.5, -0.5}, {0.5, 1.5, -0.5}}}},
      {'B', {{{0.5, 0.5, 0.5}, {1.5, 1.5, 0.5}, {1.5, 0.5, 0.5}}}},
      {'B', {{{0.5, 0.5, 0.5}, {1.5, 1.5, 0.5}, {0.5, 1.5, 0.5}}}},
      {'t', {{{1.5, 1.5, 0.5}, {2.5, 1.5, -0.5}, {1.5, 1.5, -0.5}}}},
      {'t', {{{1.5, 1.5, 0.5}, {2.5, 1.5, -0.5}, {2.5, 1.5, 0.5}}}},
      {'F', {{{1.5, 0.5, -0.5}, {2.5, 1.5, -0.5}, {2.5, 0.5, -0.5}}}},
      {'F', {{{1.5, 0.5, -0.5}, {2.5, 1.5, -0.5}, {1.5, 1.5, -0.5}}}},
      {'B', {{{1.5, 0.5, 0.5}, {2.5, 1.5, 0.5}, {2.5, 0.5, 0.5}}}},
      {'B', {{{1.5, 0.5, 0.5}, {2.5, 1.5, 0.5}, {1.5, 1.5, 0.5}}}},
      {'l', {{{2.5, 0.5, -0.5}, {2.5, 1.5, 0.5}, {2.5, 1.5, -0.5}}}},
      {'l', {{{2.5, 0.5, -0.5}, {2.5, 1.5, 0.5}, {2.5, 0.5, 0.5}}}},
      {'l', {{{0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, {0.5, 0.5, -0.5}}}},
      {'l', {{{0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}}}},
      {'F', {{{0.5, -0.5, -0.5}, {1.5, 0.5, -0.5}, {1.5, -0.5, -0.5}}}},
      {'F', {{{0.5, -0.5, -0.5}, {1.5, 0.5, -0.5}, {0.5, 0.5, -0.5}}}},
      {'B', {{{0.5, -0.5, 0.5}, {1.5, 0.5, 0.5}, {1.5, -0.5, 0.5}}}},
      {'B', {{{0.5, -0.5, 0.5}, {1.5, 0.5, 0.5}, {0.5, 0.5, 0.5}}}},
      {'b', {{{0.5, -0.5, 0.5}, {1.5, -0.5, -0.5}, {0.5, -0.5, -0.5}}}},
      {'b', {{{0.5, -0.5, 0.5}, {1.5, -0.5, -0.5}, {1.5, -0.5, 0.5}}}},
      {'l', {{{1.5, -0.5, -0.5}, {1.5, 0.5, 0.5}, {1.5, 0.5, -0.5}}}},
      {'l', {{{1.5, -0.5, -0.5}, {1.5, 0.5, 0.5}, {1.5, -0.5, 0.5}}}},
      {'t', {{{1.5, 0.5, 0.5}, {2.5, 0.5, -0.5}, {1.5, 0.5, -0.5}}}},
      {'t', {{{1.5, 0.5, 0.5}, {2.5, 0.5, -0.5}, {2.5, 0.5, 0.5}}}},
  };
  Lines expectedLines;
  for (const Face& face : expected) expectedLines.push_back(faceLine(face));
  // Two lines quoted literally, to pin the rendering above.
  ASSERT_EQ(expectedLines[0],
            "    {l}   TRIANGLE <  0.5   0.5 -0.5> <  0.5   1.5  0.5> <  0.5   1.5 -0.5> "
            "END_TRIANGLE");
  ASSERT_EQ(expectedLines[22],
            "    {b}   TRIANGLE <  0.5  -0.5  0.5> <  1.5  -0.5 -0.5> <  0.5  -0.5 -0.5> "
            "END_TRIANGLE");

  const WalkOutput out = walkGlyphs(PixelMode::kBoxes, {2, 2, 1}, bytesOf({0xC0, 0x80}));
  EXPECT_EQ(out.sceneLines(), expectedLines);
}

TEST(BoxFaceWriterTest, FrontLineOfPixelThreeTwo) {
  // Row y = 2 of three, third pixel lit; its fourth line is the first front one.
  const WalkOutput out = walkGlyphs(PixelMode::kBoxes, {3, 3, 1}, bytesOf({0x20, 0, 0}));
  ASSERT_GE(out.sceneLines().size(), 5u);
  EXPECT_EQ(out.sceneLines()[4],
            "    {F}   TRIANGLE <  2.5   1.5 -0.5> <  3.5   2.5 -0.5> <  3.5   1.5 -0.5> "
            "END_TRIANGLE");
}

struct PairCase {
  const char* name;
  GlyphShape shape;
  std::string rows;
  std::vector<std::string> pairs;
  friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class BoxPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(BoxPairTest, PairsInOrder) {
  const PairCase& c = GetParam();
  const WalkOutput out = walkGlyphs(PixelMode::kBoxes, c.shape, c.rows);
  EXPECT_EQ(pairSummaries(parseFaces(out)), c.pairs);
}

std::vector<std::string> allLitByte() {
  std::vector<std::string> pairs = {"l(0.5,0,0)"};
  for (int x = 1; x <= 8; ++x) {
    for (const char* face : {"t(%d,0.5,0)", "F(%d,0,-0.5)", "B(%d,0,0.5)", "b(%d,-0.5,0)"}) {
      char text[32];
      std::snprintf(text, sizeof text, face, x);
      pairs.emplace_back(text);
    }
  }
  pairs.emplace_back("l(8.5,0,0)");
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, BoxPairTest,
    ::testing::Values(PairCase{"LastPixelOfTheByte",
                               {8, 1, 1},
                               bytesOf({0x01}),
                               {"l(7.5,0,0)", "t(8,0.5,0)", "F(8,0,-0.5)", "B(8,0,0.5)",
                                "b(8,-0.5,0)", "l(8.5,0,0)"}},
                      // A run across a byte border is cut: two side pairs in x = 8.5.
                      PairCase{"RunAcrossTheByteBorder",
                               {16, 1, 2},
                               bytesOf({0x01, 0x80}),
                               {"l(7.5,0,0)", "t(8,0.5,0)", "F(8,0,-0.5)", "B(8,0,0.5)",
                                "b(8,-0.5,0)", "l(8.5,0,0)", "l(8.5,0,0)", "t(9,0.5,0)",
                                "F(9,0,-0.5)", "B(9,0,0.5)", "b(9,-0.5,0)", "l(9.5,0,0)"}},
                      PairCase{"WholeByteLit", {8, 1, 1}, bytesOf({0xFF}), allLitByte()},
                      // A lit surplus pixel (x = 6 of 5) is closed by its unlit neighbour.
                      PairCase{"SurplusPixel",
                               {5, 1, 1},
                               bytesOf({0x04}),
                               {"l(5.5,0,0)", "t(6,0.5,0)", "F(6,0,-0.5)", "B(6,0,0.5)",
                                "b(6,-0.5,0)", "l(6.5,0,0)"}},
                      // An unlit pixel under a lit one writes the lit pixel's lower face.
                      PairCase{"UnlitBelowLit",
                               {1, 2, 1},
                               bytesOf({0x80, 0x00}),
                               {"l(0.5,1,0)", "t(1,1.5,0)", "F(1,1,-0.5)", "B(1,1,0.5)",
                                "l(1.5,1,0)", "t(1,0.5,0)"}},
                      PairCase{"NothingLit", {16, 3, 2}, std::string(6, '\0'), {}}),
    [](const ::testing::TestParamInfo<PairCase>& param) { return std::string(param.param.name); });

TEST(BoxFaceWriterTest, WholeByteIsThirtyFourPairs) {
  const WalkOutput out = walkGlyphs(PixelMode::kBoxes, {8, 1, 1}, bytesOf({0xFF}));
  EXPECT_EQ(out.sceneLines().size(), 68u);
}

// A unit square in space, in doubled coordinates so that halves are whole:
// the axis it is normal to, its plane, and the low corner of the other two
// coordinates (in x, y, z order without the normal).
using Square = std::tuple<int, int, int, int>;

int twice(double v) {
  return static_cast<int>(std::lround(v * 2));
}

// The square a face pair covers; fails the test when the two triangles do
// not exactly tile one axis-aligned unit square, or the tag does not fit.
Square squareOf(const Face& first, const Face& second) {
  using P = std::array<int, 3>;
  auto points = [](const Face& f) {
    std::set<P> s;
    for (const Point& p : f.corners) s.insert(P{twice(p[0]), twice(p[1]), twice(p[2])});
    return s;
  };
  const std::set<P> a = points(first);
  const std::set<P> b = points(second);
  EXPECT_EQ(a.size(), 3u) << "degenerate triangle";
  EXPECT_EQ(b.size(), 3u) << "degenerate triangle";
  std::set<P> all = a;
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), 4u);
  int axis = -1;
  for (int k = 0; k < 3; ++k) {
    std::set<int> values;
    for (const P& p : all) values.insert(p[static_cast<std::size_t>(k)]);
    if (values.size() == 1) axis = k;
  }
  EXPECT_NE(axis, -1) << "not flat";
  if (axis < 0 || all.size() != 4) return {};
  std::vector<std::size_t> others;
  for (std::size_t k = 0; k < 3; ++k) {
    if (static_cast<int>(k) != axis) others.push_back(k);
  }
  const P low = *all.begin();
  std::set<P> unit;
  for (int du : {0, 2}) {
    for (int dv : {0, 2}) {
      P p = low;
      p[others[0]] += du;
      p[others[1]] += dv;
      unit.insert(p);
    }
  }
  EXPECT_EQ(all, unit) << "not a unit square";
  // The corners both triangles share must be a diagonal, so that together
  // they cover the square.
  std::vector<P> shared;
  for (const P& p : a) {
    if (b.count(p)) shared.push_back(p);
  }
  EXPECT_EQ(shared.size(), 2u);
  if (shared.size() == 2) {
    EXPECT_NE(shared[0][others[0]], shared[1][others[0]]);
    EXPECT_NE(shared[0][others[1]], shared[1][others[1]]);
  }
  const int plane = low[static_cast<std::size_t>(axis)];
  switch (first.tag) {
    case 'F':
      EXPECT_TRUE(axis == 2 && plane == -1);
      break;
    case 'B':
      EXPECT_TRUE(axis == 2 && plane == 1);
      break;
    case 'l':
      EXPECT_EQ(axis, 0);
      break;
    case 't':
      EXPECT_EQ(axis, 1);
      break;
    case 'b':
      EXPECT_TRUE(axis == 1 && plane == -1);
      break;
    default:
      ADD_FAILURE() << "unknown tag " << first.tag;
  }
  return {axis, plane, low[others[0]], low[others[1]]};
}

TEST(BoxFaceWriterTest, RandomGlyphsAreClosedSurfaces) {
  // Per glyph, the faces must be exactly the boundary of the union of the
  // lit pixels' unit cubes, each boundary square once, except where a run
  // of lit pixels crosses a byte border: there both sides are written.
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 120; ++trial) {
    const int xSize = std::uniform_int_distribution<int>(1, 20)(random);
    const int ySize = std::uniform_int_distribution<int>(1, 6)(random);
    const int bytes = (xSize + 7) / 8;
    const int rowLength = bytes + std::uniform_int_distribution<int>(0, 1)(random);
    const int glyphs = 3;
    const int density = std::uniform_int_distribution<int>(1, 9)(random);
    std::string rows;
    for (int i = 0; i < glyphs * ySize * rowLength; ++i) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (std::uniform_int_distribution<int>(0, 9)(random) < density) byte |= 1u << bit;
      }
      rows += static_cast<char>(byte);
    }
    const int width = 8 * bytes;  // surplus pixels count
    std::map<Square, int> expected;
    for (int g = 0; g < glyphs; ++g) {
      // lit(x, y) with x from 1 and y counted from the bottom row.
      auto lit = [&](int x, int y) {
        if (x < 1 || x > width || y < 0 || y >= ySize) return false;
        const int row = g * ySize + (ySize - 1 - y);
        const auto byte = static_cast<unsigned char>(
            rows[static_cast<std::size_t>(row * rowLength + (x - 1) / 8)]);
        return (byte & (0x80u >> ((x - 1) % 8))) != 0;
      };
      for (int y = 0; y < ySize; ++y) {
        for (int x = 1; x <= width; ++x) {
          if (!lit(x, y)) continue;
          const int x2 = 2 * x;
          const int y2 = 2 * y;
          ++expected[{2, -1, x2 - 1, y2 - 1}];
          ++expected[{2, 1, x2 - 1, y2 - 1}];
          const bool firstOfByte = (x - 1) % 8 == 0;
          const bool lastOfByte = x % 8 == 0;
          if (!lit(x - 1, y) || firstOfByte) ++expected[{0, x2 - 1, y2 - 1, -1}];
          if (!lit(x + 1, y) || lastOfByte) ++expected[{0, x2 + 1, y2 - 1, -1}];
          if (!lit(x, y + 1)) ++expected[{1, y2 + 1, x2 - 1, -1}];
          if (!lit(x, y - 1)) ++expected[{1, y2 - 1, x2 - 1, -1}];
        }
      }
    }
    const WalkOutput out =
        walkGlyphs(PixelMode::kBoxes,
                   {static_cast<std::int16_t>(xSize), static_cast<std::int16_t>(ySize),
                    static_cast<std::int16_t>(rowLength)},
                   rows, glyphs);
    const std::vector<Face> faces = parseFaces(out);
    ASSERT_EQ(faces.size() % 2, 0u);
    std::map<Square, int> actual;
    for (std::size_t i = 0; i < faces.size(); i += 2) {
      ASSERT_EQ(faces[i].tag, faces[i + 1].tag);
      ++actual[squareOf(faces[i], faces[i + 1])];
    }
    ASSERT_EQ(actual, expected) << "trial " << trial << ": X-size " << xSize << ", Y-size " << ySize
                                << ", row length " << rowLength;
  }
}

}  // namespace
}  // namespace glyphray
