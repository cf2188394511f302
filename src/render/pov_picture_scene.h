// The POV-Ray 3.7 scene of a laid-out text, for a picture: each glyph the
// text uses declared once (a mesh2 of its solid, or a union of its spheres),
// each character a copy of it moved into place, so that POV-Ray keeps every
// glyph's triangles once however long the text; a plate under the text if
// the model has one; the text standing on the floor; a camera framing the
// lit pixels; lights, background and floor as the looks ask.
//
// Scene units are millimetres, y up, the text facing -z. The solids lie
// with the glyphs in their XY plane, face up (+Z); their X, Y, Z become
// POV-Ray's x, y, -z, which keeps the letters unmirrored in POV-Ray's
// left-handed axes and turns their face towards the camera.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "render/framing.h"
#include "render/looks.h"
#include "render/solid_layout.h"
#include "solid/mesh_piece.h"
#include "text_model/text_model.h"

namespace glyphray {

// The solid of glyph `glyphIndex` of the model (boxes or flat squares), in
// millimetres, the glyph in the XY plane with the pen position at the
// origin (pixel rows up +Y, the baseline at Y = 0) and its face up (+Z):
// the character placed at pen (x, y) is the piece moved by
// (x, y, 0) * pixelMm. Called at most once per glyph the text uses. An
// upright solid (SolidLayout::kUpright) is taken as well and turned face up.
using GlyphSolid = std::function<MeshPiece(std::uint32_t glyphIndex)>;

// Where the text goes, a piece at a time (a few tens of kilobytes at most).
using TextSink = std::function<void(std::string_view)>;

// Sphere and dot centres lie this many pixels above Z = 0, at
// Z = kSphereDepthPixels * pixelMm in the solids' axes: the middle of a
// one-pixel-high box.
inline constexpr double kSphereDepthPixels = 0.5;

struct PictureScene {
  const TextModel* model = nullptr;
  GlyphSolid glyphSolid;  // boxes and squares; unused for spheres and dots
  // The plate, in the same axes as the glyphs' copies placed at their pen
  // positions (not moved to the origin), or none.
  const MeshPiece* plate = nullptr;
  SolidLayout layout = SolidLayout::kFlat;  // how the glyph solids and the plate lie
  Looks looks;
  PictureSize size;
  std::string title;  // what the scene shows, for its first comment line
};

struct PictureSceneReport {
  // Said when the characters come out too narrow to read: glyphscene
  // prints it as a warning.
  std::optional<std::string> warning;
  Box3 framed;  // what the camera frames, in scene units (empty: nothing lit)
  CameraFrame camera;
  std::size_t glyphsDeclared = 0;
  std::size_t charactersPlaced = 0;
};

// Writes the scene of `scene` to `sink` as it goes: memory grows with the
// font's glyphs, not with the text. A text without a lit pixel (and without
// a plate) gives a scene of the floor alone.
PictureSceneReport writePictureScene(const PictureScene& scene, const TextSink& sink);

}  // namespace glyphray
