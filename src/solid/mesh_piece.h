// Triangles as the solid builders hand them out: a piece at a time, each
// with its own vertices, so that a writer may write it at once and keep
// nothing (STL), or number vertices across pieces (OBJ, 3MF), or keep one
// piece per glyph and place copies of it (POV-Ray mesh2, glTF).
//
// Coordinates are millimetres, right-handed, Z up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace glyphray {

using Point3 = std::array<double, 3>;

struct MeshPiece {
  std::vector<Point3> vertices;
  // Counter-clockwise seen from outside (from +Z, for flat squares).
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

// Which object of the model a piece belongs to: the letters, or the plate
// under them (one colour each in formats that carry colour).
enum class Part : std::uint8_t { kText, kPlate };

class MeshSink {
 public:
  virtual ~MeshSink() = default;
  virtual void add(Part part, const MeshPiece& piece) = 0;
};

using Point2 = std::array<double, 2>;

// The outline of the model seen from above (+Z), in millimetres: closed
// rings without a repeated first point, outer boundaries counter-clockwise
// and holes clockwise, so that the nonzero rule fills exactly the solid's
// footprint.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void ring(Part part, const std::vector<Point2>& ring) = 0;
};

}  // namespace glyphray
