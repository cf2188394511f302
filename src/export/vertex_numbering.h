// Numbering the vertices of mesh pieces across one file or object.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "solid/mesh_piece.h"

namespace glyphray {

// Gives each vertex of the pieces of one file (or object) its number, from
// 0. Unshared, each piece's vertices are numbered anew, which keeps nothing
// between pieces. Shared, a point met before keeps its number: pieces that
// meet along edges (a text standing on a plate, a plate cut into strips)
// then join for readers that go by vertex numbers rather than by
// coordinates, at the cost of remembering every distinct point.
class VertexNumbering {
 public:
  explicit VertexNumbering(bool shared) : shared_(shared) {}

  // The number of each vertex of `piece`, in order; `fresh` is filled with
  // the vertices numbered for the first time, in the order of their numbers.
  std::vector<std::uint64_t> number(const MeshPiece& piece, std::vector<Point3>& fresh);

  // How many numbers have been given.
  std::uint64_t count() const { return count_; }

 private:
  bool shared_;
  std::uint64_t count_ = 0;
  std::map<Point3, std::uint64_t> seen_;
};

}  // namespace glyphray
