/*
 * Checks ObjWriter by writing two pieces and an empty one, then sorting the file's lines by their
 * first word into objects, vertices and faces. Names, coordinates and face numbers are compared
 * with the pieces that went in.
 */
#include "export/obj_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "solid/solid_test_support.h"

namespace glyphray {
namespace {

TEST(ObjWriterTest, PiecesAreObjectsWithSharedVerticesNumberedAcrossTheFile) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("glyphray-obj-" + std::to_string(::getpid()) + ".obj"))
                               .string();
  MeshPiece first;
  first.vertices = {{0, 0, 0}, {1.25, 0, 0}, {0, 0.1, 0}, {0, 0, -3e-7}};
  first.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  MeshPiece second;
  second.vertices = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
  second.triangles = {{0, 1, 2}};
  {
    ReplacingFile file(path);
    ObjWriter writer(file);
    writer.add(Part::kText, first);
    writer.add(Part::kText, MeshPiece{});  // nothing to write
    writer.add(Part::kPlate, second);
    writer.finish();
    file.commit();
  }
  std::optional<std::string> text = solid_test::fileBytes(path);
  ASSERT_TRUE(text);
  std::istringstream lines(*text);
  std::string line;
  std::vector<std::string> objects;
  std::vector<Point3> vertices;
  std::vector<std::array<std::size_t, 3>> faces;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "o") {
      std::string name;
      words >> name;
      objects.push_back(name);
    } else if (kind == "v") {
      Point3 p;
      words >> p[0] >> p[1] >> p[2];
      vertices.push_back(p);
    } else if (kind == "f") {
      std::array<std::size_t, 3> f;
      words >> f[0] >> f[1] >> f[2];
      faces.push_back(f);
    } else {
      EXPECT_EQ(kind, "#") << line;
    }
  }
  // The empty piece between the two uses up no number, so the plate is 2 and not 3.
  EXPECT_EQ(objects, (std::vector<std::string>{"text_1", "plate_2"}));
  ASSERT_EQ(vertices.size(), 7u);
  EXPECT_EQ(vertices[1], first.vertices[1]) << "read back exactly";
  EXPECT_EQ(vertices[3], first.vertices[3]);
  EXPECT_EQ(vertices[6], second.vertices[2]);
  ASSERT_EQ(faces.size(), 5u);
  // OBJ counts vertices from 1, so the corners 0, 1, 3 are written as 1, 2, 4.
  EXPECT_EQ(faces[1], (std::array<std::size_t, 3>{1, 2, 4}));
  // Numbers run on through the file: corner 0 of the second piece follows the first piece's 4
  // vertices and becomes 5.
  EXPECT_EQ(faces[4], (std::array<std::size_t, 3>{5, 6, 7}));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace glyphray
