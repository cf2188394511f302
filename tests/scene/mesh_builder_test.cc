#include "scene/mesh_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "scene/mesh_test_support.h"
#include "scene/scene_test_support.h"

namespace glyphray {
namespace {

using scene_test::linesOf;
using scene_test::sampleScene;
using scene_test::Triangle;

std::vector<Triangle> trianglesOf(const Mesh& mesh) {
  std::vector<Triangle> out;
  for (const MeshTriangle& t : mesh.triangles)
    out.push_back({t.corner[0], t.corner[1], t.corner[2]});
  return out;
}

Mesh meshOf(int mode, const std::string& text) {
  TextLayout layout = layOutText(text, Charset::kCp437);
  MeshCollector collector(layout);
  readScene(std::string_view(sampleScene(mode)), "s.dat", collector);
  return collector.build();
}

// Lit pixels of each sample glyph, counted from the scene file's front
// faces ({F} lines come two per lit pixel).
std::map<char, long> frontPixels() {
  std::map<char, long> pixels;
  char glyph = 0;
  for (const std::string& line : linesOf(sampleScene(3))) {
    if (line.rfind("DECLARE Char_", 0) == 0) glyph = line[line.size() - 2];
    if (line.rfind("    {F}", 0) == 0) ++pixels[glyph];
  }
  for (auto& [c, n] : pixels) n /= 2;
  return pixels;
}

TEST(MeshBuilderTest, BoxTextIsOneClosedOutwardSolidOfItsPixels) {
  // Letters touching side by side and one line above the other, so that
  // faces between characters and between lines meet and must go.
  const std::string text = "ABCD\nEFAB";
  Mesh mesh = meshOf(3, text);
  std::vector<Triangle> triangles = trianglesOf(mesh);
  EXPECT_EQ(scene_test::unmatchedEdges(triangles), 0);
  std::map<char, long> pixels = frontPixels();
  long lit = 0;
  for (char c : text) {
    if (c != '\n') lit += pixels[c];
  }
  EXPECT_EQ(mesh.litCells, lit);
  EXPECT_NEAR(scene_test::signedVolume(triangles), static_cast<double>(lit) * 1.25 * 1.25 * 1.25,
              1e-9);
  // No face twice, and none between two lit cells: every triangle's
  // corners are distinct as a set.
  std::set<std::multiset<std::array<double, 3>>> seen;
  for (const Triangle& t : triangles) {
    EXPECT_TRUE(seen.insert({t[0], t[1], t[2]}).second) << "a face kept twice";
  }
  // Laid out as in the picture: Z up, the second line below the first,
  // the front at -Y.
  double lowZ = 1e9, lowY = 1e9;
  for (const Triangle& t : triangles) {
    for (const auto& p : t) lowZ = std::min(lowZ, p[2]), lowY = std::min(lowY, p[1]);
  }
  EXPECT_EQ(lowZ, -0.625 - 10);
  EXPECT_EQ(lowY, -0.625);
}

// The unit squares (as sets of four corners) of a run of triangles taken
// two at a time.
using Square = std::set<std::array<double, 3>>;
std::multiset<Square> squaresOf(const std::vector<Triangle>& triangles) {
  std::multiset<Square> squares;
  for (std::size_t i = 0; i + 1 < triangles.size(); i += 2) {
    Square square;
    for (const Triangle* t : {&triangles[i], &triangles[i + 1]}) {
      for (const auto& corner : *t) square.insert(corner);
    }
    squares.insert(square);
  }
  return squares;
}

TEST(MeshBuilderTest, BoxFacesAreTheSceneFilesLessCoincidentPairs) {
  // The faces of the scene file itself, read here from its lines, placed as
  // the characters of "AB\nBA" and turned into mesh coordinates; a face
  // that lies on another one (two cubes meeting) goes, every other face
  // stays.
  const std::string text = "AB\nBA";
  std::map<char, std::vector<Triangle>> faces;
  char glyph = 0;
  for (const std::string& line : linesOf(sampleScene(3))) {
    if (line.rfind("DECLARE Char_", 0) == 0) glyph = line[line.size() - 2];
    if (line.rfind("    {", 0) != 0) continue;
    double v[9];
    std::sscanf(line.c_str() + 19, " <%lf %lf %lf> <%lf %lf %lf> <%lf %lf %lf>", &v[0], &v[1],
                &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    faces[glyph].push_back({{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}}});
  }
  std::multiset<Square> expected;
  int column = 0, row = 0;
  for (char c : text) {
    if (c == '\n') {
      ++row, column = 0;
      continue;
    }
    std::vector<Triangle> placed;
    for (const Triangle& t : faces[c]) {
      Triangle moved;
      for (std::size_t i = 0; i < 3; ++i) {
        moved[i] = {(t[i][0] + 8 * column) * 1.25, t[i][2] * 1.25, (t[i][1] - 8 * row) * 1.25};
      }
      placed.push_back(moved);
    }
    for (const Square& square : squaresOf(placed)) expected.insert(square);
    ++column;
  }
  std::multiset<Square> kept;
  for (const Square& square : expected) {
    if (expected.count(square) == 1) kept.insert(square);
  }
  ASSERT_LT(kept.size(), expected.size()) << "the text has faces to remove";
  EXPECT_EQ(squaresOf(trianglesOf(meshOf(3, text))), kept);
}

TEST(MeshBuilderTest, SpheresAndDotsAreClosedSolids) {
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    Mesh mesh = meshOf(mode, "AB");
    std::vector<Triangle> triangles = trianglesOf(mesh);
    EXPECT_FALSE(mesh.flat);
    EXPECT_EQ(scene_test::unmatchedEdges(triangles), 0);
    double volume = scene_test::signedVolume(triangles);
    // Each pixel an ellipsoid of semi-axes 0.5 0.5 r (r = 0.5 or 0.01),
    // scaled by 1.25; a tessellation holds a little less.
    std::map<char, long> pixels = frontPixels();
    double r = mode == 0 ? 0.5 : 0.01;
    double full = static_cast<double>(pixels['A'] + pixels['B']) * 4.0 / 3 * M_PI * 0.25 * r *
                  std::pow(1.25, 3);
    EXPECT_GT(volume, 0.85 * full);
    EXPECT_LT(volume, full);
  }
}

TEST(MeshBuilderTest, SquaresStayFlatAsWritten) {
  Mesh mesh = meshOf(1, "A");
  EXPECT_TRUE(mesh.flat);
  EXPECT_EQ(static_cast<long>(mesh.triangles.size()), 2 * frontPixels()['A']);
  for (const MeshTriangle& t : mesh.triangles) {
    for (const auto& p : t.corner) EXPECT_EQ(p[1], 0);
  }
}

TEST(MeshBuilderTest, StlAndObjHoldTheSameTriangles) {
  Mesh mesh = meshOf(3, "A");
  std::string stl = stlBytes(mesh);
  ASSERT_EQ(stl.size(), 84 + 50 * mesh.triangles.size());
  std::uint32_t count = 0;
  std::memcpy(&count, stl.data() + 80, 4);
  EXPECT_EQ(count, mesh.triangles.size());
  float corner[3];
  std::memcpy(corner, stl.data() + 84 + 12, 12);  // first triangle, first corner
  EXPECT_EQ(corner[0], static_cast<float>(mesh.triangles[0].corner[0][0]));
  EXPECT_EQ(corner[2], static_cast<float>(mesh.triangles[0].corner[0][2]));

  std::string obj = objText(mesh);
  long faces = 0;
  std::set<std::string> vertices;
  std::size_t start = 0;
  while (start < obj.size()) {
    std::size_t end = obj.find('\n', start);
    std::string line = obj.substr(start, end - start);
    if (line.rfind("f ", 0) == 0) ++faces;
    if (line.rfind("v ", 0) == 0) {
      EXPECT_TRUE(vertices.insert(line).second) << "corner twice";
    }
    start = end + 1;
  }
  EXPECT_EQ(faces, static_cast<long>(mesh.triangles.size()));
}

}  // namespace
}  // namespace glyphray
