// Triangles covering a polygon with holes, made from its corners alone.
//
// Hand-written ear clipping with hole bridging: Debian packages no
// triangulation library for C++ that keeps to the given corners (no
// Steiner points, which would put vertices inside the side walls' edges),
// and the polygons here are small and simple enough for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "solid/mesh_piece.h"

namespace glyphray {

// `rings[0]` is the outer boundary, counter-clockwise; the others are
// holes, clockwise, strictly inside it and apart from each other. Rings
// have no repeated first point. Corners may lie on a straight line between
// their neighbours; they are kept.
//
// Returns triangles as indices into the rings' points taken one ring after
// another, counter-clockwise, none of zero area, covering the polygon
// exactly once: every ring edge is a side of exactly one triangle and every
// other triangle side is shared by exactly two, so no corner lies inside
// another triangle's side. Throws std::logic_error when the rings do not
// form such a polygon.
std::vector<std::array<std::uint32_t, 3>> triangulatePolygon(
    const std::vector<std::vector<Point2>>& rings);

}  // namespace glyphray
