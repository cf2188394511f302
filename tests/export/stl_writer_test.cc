/*
 * Checks StlWriter by reading its binary files back byte by byte: two pieces, no piece at all, and
 * a mesh of 120,000 triangles. Each test follows the same order: add the pieces, finish, commit,
 * and only then read the file.
 */
#include "export/stl_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "solid/solid_test_support.h"

namespace glyphray {
namespace {

// The process id keeps test processes that run at the same time out of each other's files.
std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("glyphray-stl-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

// Four faces wound to face outwards, with a volume of 1/6; shift moves the piece along x so that
// its place in the file can be told.
MeshPiece tetrahedron(double shift) {
  MeshPiece piece;
  piece.vertices = {{shift, 0, 0}, {shift + 1, 0, 0}, {shift, 1, 0}, {shift, 0, 1}};
  piece.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return piece;
}

float floatAt(const std::string& bytes, std::size_t at) {
  float f;
  std::memcpy(&f, bytes.data() + at, 4);
  return f;
}

TEST(StlWriterTest, WritesEveryPieceAndPatchesTheCount) {
  const std::string path = tempPath("two.stl");
  {
    ReplacingFile file(path);
    StlWriter writer(file);
    writer.add(Part::kText, tetrahedron(0));
    writer.add(Part::kPlate, tetrahedron(5));
    EXPECT_EQ(writer.triangles(), 8u);
    // The count stands ahead of the triangles but is known only after the last piece, so finish()
    // follows every add().
    writer.finish();
    file.commit();
  }
  std::optional<std::string> bytes = solid_test::fileBytes(path);
  ASSERT_TRUE(bytes);
  // A binary STL has an 80-byte header and a 4-byte count, then 50 bytes per triangle: 12 of
  // normal, 36 of corners and 2 of attributes.
  ASSERT_EQ(bytes->size(), 84u + 8 * 50);
  std::uint32_t count;
  std::memcpy(&count, bytes->data() + 80, 4);
  EXPECT_EQ(count, 8u);
  // Triangle 2 of the first piece, (0, 1, 3): normal -Y, corners in order.
  const std::size_t second = 84 + 50;
  EXPECT_EQ(floatAt(*bytes, second), 0);
  EXPECT_EQ(floatAt(*bytes, second + 4), -1);
  EXPECT_EQ(floatAt(*bytes, second + 12 + 12), 1);      // corner 1's x
  EXPECT_EQ(floatAt(*bytes, second + 12 + 24 + 8), 1);  // corner 3's z
  // The second piece, moved by 5, from triangle 4 on.
  EXPECT_EQ(floatAt(*bytes, 84 + 4 * 50 + 12), 5);
  if (solid_test::haveTool("/usr/bin/admesh")) {
    solid_test::Command admesh = solid_test::run("/usr/bin/admesh " + path);
    EXPECT_EQ(solid_test::reported(admesh.output, "Number of parts"), 2) << admesh.output;
    // Two solids of 1/6 each; a volume missing from the output counts as 0 and fails.
    EXPECT_NEAR(solid_test::reported(admesh.output, "Volume").value_or(0), 2.0 / 6, 1e-6);
    EXPECT_EQ(solid_test::reported(admesh.output, "Backwards edges"), 0);
  }
  std::filesystem::remove(path);
}

TEST(StlWriterTest, AnEmptyMeshIsAHeaderWithACountOfZero) {
  const std::string path = tempPath("empty.stl");
  {
    ReplacingFile file(path);
    StlWriter writer(file);
    writer.finish();
    file.commit();
  }
  std::optional<std::string> bytes = solid_test::fileBytes(path);
  ASSERT_TRUE(bytes);
  // The text takes 42 bytes, so 38 zeros fill the header to 80 and 4 more are the count.
  EXPECT_EQ(*bytes, std::string("binary STL made by glyphscene, millimetres") +
                        std::string(80 - 42 + 4, '\0'));
  std::filesystem::remove(path);
}

TEST(StlWriterTest, LargeMeshesStreamThroughWhole) {
  // More triangles than the writer gathers before handing them on.
  const std::string path = tempPath("large.stl");
  const int pieces = 30000;
  {
    ReplacingFile file(path);
    StlWriter writer(file);
    for (int i = 0; i < pieces; ++i) writer.add(Part::kText, tetrahedron(2.0 * i));
    writer.finish();
    file.commit();
  }
  std::optional<std::string> bytes = solid_test::fileBytes(path);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 84u + 4u * pieces * 50);
  std::uint32_t count;
  std::memcpy(&count, bytes->data() + 80, 4);
  EXPECT_EQ(count, 4u * pieces);
  // The last piece's first triangle is number 119,996, and its first corner lies at x = 59,998,
  // which a float holds exactly.
  EXPECT_EQ(floatAt(*bytes, 84 + (4 * (pieces - 1)) * 50 + 12), 2.0f * (pieces - 1));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace glyphray
