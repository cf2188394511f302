// The text in the pixel modes that are not solids of boxes: a closed
// tessellated ellipsoid per lit pixel (spheres, dots) or a flat square
// (squares). These are no printable solids: ellipsoids of neighbouring
// pixels overlap or touch, and squares have no thickness.
#pragma once

#include "solid/mesh_piece.h"
#include "solid/solid_options.h"
#include "text_model/text_model.h"

namespace glyphray {

// Builds `model` in its own pixel mode (spheres, dots or squares; boxes
// give nothing here, see buildSolidText) into `mesh`, one Part::kText piece
// per character with lit pixels. Spheres have radius 0.5 pixel; dots are
// the sphere of radius 1 scaled by 0.5, 0.5 and 0.01 pixel, centred on
// their pixels, or, when the model's dotsScaledFirst is false, at half
// their offset from their character's pen position. Squares are the unit
// squares of the pixels, counter-clockwise from the front. Of the options
// only `upright` counts: lying flat (read from above) or standing (facing
// -Y), the lowest point at Z = 0 and the lower left corner of the
// footprint's bounding box at X = Y = 0.
void buildPixelShapes(const TextModel& model, const SolidOptions& options, MeshSink& mesh);

// One glyph's flat squares alone, for formats that place copies of each
// glyph: pixel (column, row) covers X from (left + column) * pixelMm and Y
// from (top - 1 - row) * pixelMm, at Z = 0, facing +Z.
MeshPiece buildGlyphSquares(const GlyphPixels& glyph, double pixelMm);

// Rings and segments of the tessellated sphere: 8 and 16, so that the
// extremes along every axis are corners and the bounding box is exact.
inline constexpr int kSphereRings = 8;
inline constexpr int kSphereSegments = 16;

}  // namespace glyphray
