/*
 * Hands out consecutive numbers across calls, looking each point up by its exact coordinates when
 * points are shared.
 */
#include "export/vertex_numbering.h"

namespace glyphray {

std::vector<std::uint64_t> VertexNumbering::number(const MeshPiece& piece,
                                                   std::vector<Point3>& fresh) {
  fresh.clear();
  std::vector<std::uint64_t> numbers;
  numbers.reserve(piece.vertices.size());
  for (const Point3& vertex : piece.vertices) {
    if (shared_) {
      // -0 and 0 are one point.
      const Point3 key = {vertex[0] + 0.0, vertex[1] + 0.0, vertex[2] + 0.0};
      // An existing entry is left alone, so a repeated point gets its first number back and never
      // reaches `fresh`.
      auto [at, added] = seen_.try_emplace(key, count_);
      numbers.push_back(at->second);
      if (!added) continue;
    } else {
      numbers.push_back(count_);
    }
    fresh.push_back(vertex);
    ++count_;
  }
  return numbers;
}

}  // namespace glyphray
