// A laid-out text as a glTF 2.0 binary (.glb), for browsers and 3-D
// viewers: one mesh per glyph the text uses, each character a node that
// places a copy of its glyph's mesh, the plate (if any) a mesh of its own;
// a material for the text's colour and one for the plate's.
//
// glTF's units and axes: metres, +Y up. The solids lie with the glyphs in
// their XY plane, face up (+Z); in the .glb the same triangles stand with
// the glyphs' rows up +Y and their face towards +Z, the front of a glTF
// asset, where viewers look from: millimetres X, Y, Z become
// X / 1000, Y / 1000, Z / 1000.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "render/looks.h"
#include "render/solid_layout.h"
#include "solid/mesh_piece.h"
#include "text_model/text_model.h"

namespace glyphray {

// As for the POV-Ray scene: glyph `glyphIndex`'s solid in millimetres, in
// the XY plane with the pen position at the origin and its face up (+Z);
// called at most once per glyph the text uses.
using GlyphSolid = std::function<MeshPiece(std::uint32_t glyphIndex)>;

struct GlbScene {
  const TextModel* model = nullptr;
  GlyphSolid glyphSolid;
  // The plate, in the same axes as the glyphs' copies placed at their pen
  // positions (not moved to the origin), or none.
  const MeshPiece* plate = nullptr;
  // How the glyph solids and the plate lie; an upright solid is turned face
  // up first, so that the .glb is the same either way.
  SolidLayout layout = SolidLayout::kFlat;
  Rgb textColor{1, 0, 0};
  Rgb plateColor{0.9, 0.9, 0.9};
};

struct GlbReport {
  std::size_t meshes = 0;          // glyph meshes, and the plate's
  std::size_t characterNodes = 0;  // one per character with a lit pixel
  std::size_t triangles = 0;       // in the meshes, each counted once
};

// Writes the .glb of `scene` to `sink` (the JSON chunk, then the binary
// chunk, each in one or more pieces). The binary data grows with the
// glyphs used, the JSON with the characters.
GlbReport writeGlb(const GlbScene& scene, const std::function<void(std::string_view)>& sink);

}  // namespace glyphray
