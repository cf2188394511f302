#include "export/threemf_writer.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "base/tool_error.h"
#include "export/export_test_support.h"
#include "platform/posix_support.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

using export_test::installed;
using export_test::pythonScript;
using export_test::run;

// Adds the quadrilateral a b c d (in order round its edge) as two
// triangles wound counter-clockwise seen from `outward`.
void addQuad(MeshPiece& piece, std::array<std::uint32_t, 4> q, const Point3& outward) {
  const Point3& a = piece.vertices[q[0]];
  const Point3& b = piece.vertices[q[1]];
  const Point3& c = piece.vertices[q[2]];
  const Point3 u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const Point3 v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const Point3 normal = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
  if (normal[0] * outward[0] + normal[1] * outward[1] + normal[2] * outward[2] < 0) {
    std::swap(q[1], q[3]);
  }
  piece.triangles.push_back({q[0], q[1], q[2]});
  piece.triangles.push_back({q[0], q[2], q[3]});
}

// A box from `low` to `high`: 8 vertices, 12 triangles.
MeshPiece boxPiece(const Point3& low, const Point3& high) {
  MeshPiece piece;
  for (int i = 0; i < 8; ++i) {
    piece.vertices.push_back(
        {(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]});
  }
  addQuad(piece, {0, 1, 3, 2}, {0, 0, -1});
  addQuad(piece, {4, 5, 7, 6}, {0, 0, 1});
  addQuad(piece, {0, 1, 5, 4}, {0, -1, 0});
  addQuad(piece, {2, 3, 7, 6}, {0, 1, 0});
  addQuad(piece, {0, 2, 6, 4}, {-1, 0, 0});
  addQuad(piece, {1, 3, 7, 5}, {1, 0, 0});
  return piece;
}

// A square slab `size` wide from z0 to z1 with a square hole `hole` wide
// through its middle: a solid with one tunnel (16 vertices, 32 triangles).
MeshPiece framePiece(double size, double hole, double z0, double z1) {
  MeshPiece piece;
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const double inset = (size - hole) / 2;
  // Outer ring then inner ring, at z0 then at z1.
  for (double z : {z0, z1}) {
    for (const auto& c : corners) piece.vertices.push_back({c[0] * size, c[1] * size, z});
    for (const auto& c : corners) {
      piece.vertices.push_back({inset + c[0] * hole, inset + c[1] * hole, z});
    }
  }
  const double middle = size / 2;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint32_t n = (k + 1) % 4;
    addQuad(piece, {k, n, 4 + n, 4 + k}, {0, 0, -1});
    addQuad(piece, {8 + k, 8 + n, 12 + n, 12 + k}, {0, 0, 1});
    const Point3& a = piece.vertices[k];
    const Point3& b = piece.vertices[n];
    const Point3 away = {(a[0] + b[0]) / 2 - middle, (a[1] + b[1]) / 2 - middle, 0};
    addQuad(piece, {k, n, 8 + n, 8 + k}, away);
    addQuad(piece, {4 + k, 4 + n, 12 + n, 12 + k}, {-away[0], -away[1], 0});
  }
  return piece;
}

// What PrusaSlicer's --info says of each object of a file, in its order:
// key = value. Each object's lines follow one "[NAME]" line (its log lines
// come on standard output too, and also start with a bracket).
std::vector<std::map<std::string, std::string>> prusaInfo(const std::string& path) {
  std::vector<std::map<std::string, std::string>> objects;
  const std::string heading = "[" + path.substr(path.rfind('/') + 1) + "]";
  std::istringstream lines(run("prusa-slicer --info " + path + " 2>/dev/null").out);
  for (std::string line; std::getline(lines, line);) {
    if (line == heading) objects.emplace_back();
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos || objects.empty()) continue;
    std::string value = line.substr(equals + 3);
    value.erase(0, value.find_first_not_of(' '));
    objects.back()[line.substr(0, equals)] = value;
  }
  return objects;
}

double numberIn(const std::map<std::string, std::string>& info, const std::string& key) {
  auto at = info.find(key);
  return at == info.end() ? std::nan("") : std::stod(at->second);
}

class ThreeMfWriterTest : public ::testing::Test {
 protected:
  // The checker's report of the package, failing the test when it fails.
  std::string report() const {
    export_test::Run checked = run(pythonScript("threemf_check.py") + " " + path_);
    EXPECT_EQ(checked.status, 0) << checked.out;
    return checked.out;
  }

  posix_test::TempDir dir_;
  const std::string path_ = dir_ / "out.3mf";
  const PartColours colours_ = {{0x12, 0xAB, 0xEF}, {0x00, 0x80, 0x40}};
};

constexpr char kPackageFacts[] =
    "entries [Content_Types].xml _rels/.rels 3D/3dmodel.model\n"
    "default rels application/vnd.openxmlformats-package.relationships+xml\n"
    "default model application/vnd.ms-package.3dmanufacturing-3dmodel+xml\n"
    "relationship /3D/3dmodel.model "
    "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\n"
    "unit millimeter\n";

TEST_F(ThreeMfWriterTest, TextAndPlateAreTwoClosedObjectsInTheirColours) {
  ReplacingFile out(path_);
  ThreeMfWriter writer(out, colours_);
  // Pieces of the two parts interleaved, as a builder walking glyphs and
  // plate in turn might give them; each numbered from 0 on its own.
  writer.add(Part::kText, boxPiece({0.1, 0, 0}, {1.1, 1, 1}));
  writer.add(Part::kPlate, framePiece(4, 2, -1, 0));
  writer.add(Part::kText, boxPiece({3, 3, 0}, {3.5, 3.5, 0.5}));
  writer.add(Part::kText, boxPiece({2, 0, 0}, {3, 2, 1}));
  writer.finish();
  out.commit();

  EXPECT_EQ(report(), std::string(kPackageFacts) +
                          "base 1 0 Text #12ABEF\n"
                          "base 1 1 Plate #008040\n"
                          "object 2 Text 1 0\n"
                          "vertices 24 triangles 36\n"
                          "unmatched-edges 0\n"
                          "euler 6\n"  // three spheres
                          "volume 3.125000\n"
                          "min 0.1 0.0 0.0 max 3.5 3.5 1.0\n"
                          "object 3 Plate 1 1\n"
                          "vertices 16 triangles 32\n"
                          "unmatched-edges 0\n"
                          "euler 0\n"  // a torus: the hole goes through
                          "volume 12.000000\n"
                          "min 0.0 0.0 -1.0 max 4.0 4.0 0.0\n"
                          "build 2 3\n");
  // Info-ZIP's own test of every entry, a second reader of the archive.
  if (installed("unzip")) {
    EXPECT_EQ(run("unzip -tqq " + path_).status, 0);
  }

  if (!installed("prusa-slicer")) GTEST_SKIP() << "no prusa-slicer to load the package";
  auto objects = prusaInfo(path_);
  ASSERT_EQ(objects.size(), 2u);
  // PrusaSlicer's parts are the shells of an object: the text's three
  // boxes, the plate's one frame.
  const struct {
    double volume, facets, sizeX, sizeY, sizeZ;
    const char* parts;
  } kExpected[] = {{3.125, 36, 3.4, 3.5, 1, "3"}, {12, 32, 4, 4, 1, "1"}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(objects[i]["manifold"], "yes");
    EXPECT_EQ(objects[i]["number_of_parts"], kExpected[i].parts);
    EXPECT_NEAR(numberIn(objects[i], "volume"), kExpected[i].volume, 1e-4);
    EXPECT_EQ(numberIn(objects[i], "number_of_facets"), kExpected[i].facets);
    EXPECT_NEAR(numberIn(objects[i], "size_x"), kExpected[i].sizeX, 1e-5);
    EXPECT_NEAR(numberIn(objects[i], "size_y"), kExpected[i].sizeY, 1e-5);
    EXPECT_NEAR(numberIn(objects[i], "size_z"), kExpected[i].sizeZ, 1e-5);
  }
}

TEST_F(ThreeMfWriterTest, PartsWithoutTrianglesAreLeftOut) {
  {
    ReplacingFile out(path_);
    ThreeMfWriter writer(out, colours_);
    writer.add(Part::kText, boxPiece({0, 0, 0}, {1, 2, 3}));
    writer.add(Part::kPlate, MeshPiece{});  // nothing of the plate
    writer.finish();
    out.commit();
  }
  EXPECT_EQ(report(), std::string(kPackageFacts) +
                          "base 1 0 Text #12ABEF\n"
                          "object 2 Text 1 0\n"
                          "vertices 8 triangles 12\n"
                          "unmatched-edges 0\n"
                          "euler 2\n"
                          "volume 6.000000\n"
                          "min 0.0 0.0 0.0 max 1.0 2.0 3.0\n"
                          "build 2\n");
  {
    ReplacingFile out(path_);
    ThreeMfWriter writer(out, colours_);
    writer.finish();
    out.commit();
  }
  EXPECT_EQ(report(), std::string(kPackageFacts) + "build \n");
}

TEST_F(ThreeMfWriterTest, ManyPiecesStreamThroughInOrder) {
  // Enough cubes that every scratch file and the model entry run to many
  // blocks, with coordinates that need all their digits.
  constexpr int kSide = 30;
  const double step = 0.7;
  ReplacingFile out(path_);
  ThreeMfWriter writer(out, colours_);
  for (int i = 0; i < kSide * kSide; ++i) {
    const double x = (i % kSide) * step;
    const double y = (i / kSide) * step;
    writer.add(Part::kText, boxPiece({x, y, 0}, {x + 0.5, y + 0.5, 0.3}));
  }
  writer.add(Part::kPlate, boxPiece({-1, -1, -2}, {kSide * step, kSide * step, 0}));
  writer.finish();
  out.commit();

  const std::string facts = report();
  const double far = (kSide - 1) * step + 0.5;
  std::ostringstream expected;
  expected << "object 2 Text 1 0\n"
           << "vertices " << 8 * kSide * kSide << " triangles " << 12 * kSide * kSide << "\n"
           << "unmatched-edges 0\n"
           << "euler " << 2 * kSide * kSide << "\n";
  EXPECT_NE(facts.find(expected.str()), std::string::npos) << facts;
  // The far corner reads back exactly as computed here.
  std::istringstream box(facts.substr(facts.find("min ", facts.find("object 2"))));
  std::string word;
  std::array<double, 6> corners{};
  box >> word >> corners[0] >> corners[1] >> corners[2] >> word >> corners[3] >> corners[4] >>
      corners[5];
  EXPECT_EQ(corners, (std::array<double, 6>{0, 0, 0, far, far, 0.3})) << facts;

  if (!installed("prusa-slicer")) GTEST_SKIP() << "no prusa-slicer to load the package";
  auto objects = prusaInfo(path_);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["manifold"], "yes");
  EXPECT_EQ(numberIn(objects[0], "number_of_parts"), kSide * kSide);
  EXPECT_NEAR(numberIn(objects[0], "volume"), kSide * kSide * 0.5 * 0.5 * 0.3, 1e-2);
  EXPECT_NEAR(numberIn(objects[0], "size_x"), far, 1e-4);
  EXPECT_EQ(objects[1]["manifold"], "yes");
}

TEST_F(ThreeMfWriterTest, DestinationChangesOnlyWhenFinished) {
  posix_test::writeFile(path_, "old");
  {
    ReplacingFile out(path_);
    ThreeMfWriter writer(out, colours_);
    writer.add(Part::kText, boxPiece({0, 0, 0}, {1, 1, 1}));
    // Scratch files and the temporary have no name the user would see
    // but the temporary's.
    EXPECT_EQ(posix_test::namesIn(dir_.path()).size(), 2u);
  }
  EXPECT_EQ(posix_test::readFile(path_), "old");
  EXPECT_EQ(posix_test::namesIn(dir_.path()), std::vector<std::string>{"out.3mf"});

  ReplacingFile out(path_);

  ThreeMfWriter writer(out, colours_);
  writer.add(Part::kText, boxPiece({0, 0, 0}, {1, 1, 1}));
  writer.finish();
  out.commit();
  EXPECT_TRUE(posix_test::readFile(path_).value_or("").starts_with("PK"));
  EXPECT_EQ(posix_test::namesIn(dir_.path()), std::vector<std::string>{"out.3mf"});
}

TEST_F(ThreeMfWriterTest, RefusedPiecesLeaveNothingBehind) {
  MeshPiece outOfRange = boxPiece({0, 0, 0}, {1, 1, 1});
  outOfRange.triangles.back()[2] = 8;
  MeshPiece twice = boxPiece({0, 0, 0}, {1, 1, 1});
  twice.triangles.front()[1] = twice.triangles.front()[0];
  MeshPiece notANumber = boxPiece({0, 0, 0}, {1, 1, 1});
  notANumber.vertices[5][1] = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const MeshPiece* piece;
    std::string message;
  } kCases[] = {
      {&outOfRange, path_ + ": a triangle names vertex 8 of a piece of 8"},
      {&twice, path_ + ": a triangle names one vertex twice"},
      {&notANumber, path_ + ": a vertex has a coordinate that is not a finite number"},
  };
  ReplacingFile out(path_);
  ThreeMfWriter writer(out, colours_);
  writer.add(Part::kText, boxPiece({0, 0, 0}, {1, 1, 1}));
  for (const auto& c : kCases) {
    try {
      writer.add(Part::kText, *c.piece);
      ADD_FAILURE() << "taken: " << c.message;
    } catch (const ToolError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  // The refused pieces left no vertex behind to shift the next piece's
  // numbers.
  writer.add(Part::kText, boxPiece({2, 0, 0}, {3, 1, 1}));
  writer.finish();
  out.commit();
  const std::string facts = report();
  EXPECT_NE(facts.find("vertices 16 triangles 24\nunmatched-edges 0\n"), std::string::npos)
      << facts;
}

TEST_F(ThreeMfWriterTest, AFullDiskLeavesTheDestinationAsItWas) {
  // Limits that stop the scratch files while pieces come (their blocks go
  // out as they fill) or while the package reads them back (the last block
  // goes out then), and one that stops the package itself.
  const struct {
    int boxes;
    rlim_t limit;
  } kCases[] = {{2000, 100000}, {100, 10000}, {1, 1000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.boxes);
    posix_test::writeFile(path_, "old");
    try {
      ReplacingFile out(path_);
      ThreeMfWriter writer(out, colours_);
      posix_test::FileSizeLimit limit(c.limit);
      for (int i = 0; i < c.boxes; ++i) {
        writer.add(Part::kText, boxPiece({i * 2.0, 0, 0}, {i * 2.0 + 1, 1, 1}));
      }
      writer.finish();
      out.commit();
      ADD_FAILURE() << "written under a limit of " << c.limit;
    } catch (const ToolError& error) {
      EXPECT_EQ(error.what(), path_ + ": file too large (ulimit -f)");
    }
    EXPECT_EQ(posix_test::readFile(path_), "old");
    EXPECT_EQ(posix_test::namesIn(dir_.path()), std::vector<std::string>{"out.3mf"});
  }
}

TEST_F(ThreeMfWriterTest, HeldMemoryDoesNotGrowWithTheText) {
  if (posix_test::kSanitized) GTEST_SKIP() << "the sanitizers' allocator keeps no count";
  ReplacingFile out(path_);
  ThreeMfWriter writer(out, colours_);
  auto addBoxes = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      writer.add(Part::kText, boxPiece({i * 2.0, 0, 0}, {i * 2.0 + 1, 1, 1}));
      writer.add(Part::kPlate, boxPiece({i * 2.0, 0, -1}, {i * 2.0 + 2, 1, 0}));
    }
  };
  // Both parts under way, so that everything the writer keeps exists.
  addBoxes(0, 10);
  const auto before = static_cast<long>(mallinfo2().uordblks);
  addBoxes(10, 5000);
  EXPECT_LT(static_cast<long>(mallinfo2().uordblks) - before, 4096);
}

}  // namespace
}  // namespace glyphray
