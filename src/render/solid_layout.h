// How the solid builder lays a glyph's solid down, as its options say:
// flat (read from above: the glyph in the XY plane, its face up at the top
// of Z) or upright (read from in front: the glyph's rows up +Z, its face at
// Y = 0 looking towards -Y, the depth along +Y). The picture and model
// writers take either and work in the flat one.
#pragma once

#include <cstdint>

#include "solid/mesh_piece.h"

namespace glyphray {

enum class SolidLayout : std::uint8_t { kFlat, kUpright };

// `point` of a solid laid out as `layout`, in the flat layout: an upright
// solid turned a quarter about X, face up (a rotation, so nothing is
// mirrored and triangles keep their winding).
inline Point3 flatPoint(const Point3& point, SolidLayout layout) {
  if (layout == SolidLayout::kFlat) return point;
  return {point[0], point[2], -point[1]};
}

}  // namespace glyphray
