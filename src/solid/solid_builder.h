// A text in box mode as printable solids, handed out a piece at a time.
//
// Each 8-connected group of lit pixels is one closed manifold solid (pixels
// touching only at a corner are joined by a post a quarter pixel wide
// centred on that corner, as deep as the letters); with a plate, letters and
// plate are one solid, or, with the options' separateParts, the text and the
// plate are each closed on their own: raised letters standing on the
// plate's whole top, or the inlay filling an engraved plate's cuts, placed
// as in the one solid. Every flat region (a letter's top, a long side wall)
// is triangulated from the corners of its outline alone: every edge is used
// by exactly two triangles, once in each direction, no vertex lies inside
// another triangle's edge, and no triangle has zero area.
//
// Placement: lying flat (text read from above) or upright (facing -Y, +Z
// up) as the options say; the lowest point at Z = 0 and the lower left
// corner of the footprint's bounding box (plate and tab included) at
// X = Y = 0. Millimetres, a pixel being the model's pixelMm.
//
// Memory is bounded by the font and the largest run of touching
// characters, not the text's length, and time is linear in it: characters
// are grouped where their lit boxes touch or overlap in x (over all lines),
// swept from left to right, and each group is split into bands where its
// lines lie a pixel or more apart; each band is meshed and handed to the
// sink as soon as the sweep has passed the group after it. The plate is cut
// into strips between the groups and into bands with them (along lines
// that cross no letter), each with its own part of the plate's top, bottom
// and walls, and corners where its neighbours' bands end, so that no
// vertex lies inside another piece's edge. The mesh of the whole text is
// all pieces together (each part's own, with separateParts); a piece alone
// need not be closed.
#pragma once

#include "solid/mesh_piece.h"
#include "solid/solid_options.h"
#include "text_model/text_model.h"

namespace glyphray {

// Corners of the mounting hole's polygon, which the plate's volume and
// footprint lose.
inline constexpr int kHoleSegments = 48;

// Builds `model` (box mode; its pixel mode is not looked at) into `mesh`:
// pieces of Part::kText for the letters (for an engraved text, the cuts'
// floors and walls, or with separateParts the inlay filling them) and of
// Part::kPlate for the plate. The footprint goes to `outline` when given:
// the plate's outline and hole with a plate, else the letters' rings
// (upright: rectangles covering the footprint). A text without lit pixels
// gives nothing. Throws std::invalid_argument with
// problemWith's sentence when the options do not fit.
void buildSolidText(const TextModel& model, const SolidOptions& options, MeshSink& mesh,
                    OutlineSink* outline = nullptr);

// The point of the text's frame (flat, millimetres: pixel coordinates times
// pixelMm) that buildSolidText moves to X = Y = 0: the lower left corner of
// the footprint, plate and tab included.
Point2 solidOriginMm(const TextModel& model, const SolidOptions& options);

// One glyph alone, as a solid the options' depth deep (no plate), for
// formats that place copies of each glyph. Coordinates are the text's
// before the move to the origin: flat, pixel (column, row) covers X from
// (left + column) * pixelMm and Y from (top - 1 - row) * pixelMm, Z from 0
// to depth; upright, the same X, Z = that Y, and Y from 0 (the letters'
// face) to depth. A copy moved by the placement's pen position times
// pixelMm lands where buildSolidText puts that character before the whole
// text is moved to the origin (wherever it touches no other character).
// Empty for a glyph without lit pixels.
MeshPiece buildGlyphSolid(const GlyphPixels& glyph, double pixelMm, const SolidOptions& options);

}  // namespace glyphray
