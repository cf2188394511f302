// The text as a triangle mesh for printing and 3-D tools, laid out as in the
// picture, one scene unit to one millimetre.
//
// Mesh coordinates are right-handed with Z up, the way printers and most
// 3-D tools take them: X is the scene's x (to the right), Y the scene's z
// (away from the viewer) and Z the scene's y (up), so the text stands on
// the XY plane facing -Y as it faces the camera in the picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene_file/scene_reader.h"
#include "scene/text_layout.h"

namespace glyphray {

using Point3 = std::array<double, 3>;

struct MeshTriangle {
  // Counter-clockwise seen from outside (from in front, for flat squares).
  std::array<Point3, 3> corner;
};

struct Mesh {
  std::vector<MeshTriangle> triangles;
  bool flat = false;  // square mode: faces without thickness
  long litCells = 0;  // box mode: the distinct lit pixels of the solid
  double scale = 0;   // the glyphs' scale, mm per pixel
};

// Keeps, while the scene file is read, the geometry of the glyphs whose
// codes the text uses.
class MeshCollector : public SceneVisitor {
 public:
  explicit MeshCollector(const TextLayout& layout) : layout_(layout) {}

  void header(const SceneHeader& header) override { header_ = header; }
  void glyphStart(const GlyphStart& glyph) override;
  void primitive(const ScenePrimitive& primitive) override;
  void glyphEnd(const GlyphEnd& glyph) override;

  // The mesh of the text. Box mode: the surface of the union of the lit
  // pixels' cubes, where every face between two lit cubes (the pairs the
  // scene file keeps at byte borders, and where characters or lines touch)
  // is gone and every triangle faces outward. Sphere and dot modes: a closed
  // tessellated ellipsoid per primitive. Square mode: the triangles as they
  // are.
  Mesh build() const;

 private:
  struct Sphere {
    std::array<double, 3> scale;
    std::array<double, 3> translate;
    bool scaleFirst;
  };
  struct Glyph {
    bool declared = false;
    std::vector<std::array<int, 2>> cells;             // box mode: lit pixels
    std::vector<Sphere> spheres;                       // sphere and dot modes
    std::vector<std::array<double, 9>> flatTriangles;  // square mode
  };

  const TextLayout& layout_;
  SceneHeader header_;
  std::array<Glyph, 256> glyphs_;
  int current_ = -1;
  double scale_ = 0;
  bool anyFlat_ = false;
};

// The mesh as binary STL: an 80-byte header, the triangle count, and per
// triangle its normal and corners as 32-bit floats, little-endian.
std::string stlBytes(const Mesh& mesh);

// The mesh as Wavefront OBJ, corners shared between the triangles that
// meet there.
std::string objText(const Mesh& mesh);

}  // namespace glyphray
