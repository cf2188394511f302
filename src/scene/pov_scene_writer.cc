/*
 * Writes a POV-Ray scene for the text as the scene file is read. header() opens the output and
 * keeps the sizes, the inherited code writes the declarations of the glyphs in use, and glyphEnd()
 * notes which codes have been declared and what the scale is. finish() must come last: from these
 * it works out the text's box, sets camera, lights and floor by it, and places one object per
 * declared character.
 */
#include "scene/pov_scene_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace glyphray {
namespace {

double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 scaled(const Vec3& a, double k) {
  return {a[0] * k, a[1] * k, a[2] * k};
}
Vec3 plus(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 minus(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 unit(const Vec3& a) {
  return scaled(a, 1 / std::sqrt(dot(a, a)));
}

std::string number(double value) {
  char text[32];
  // Rounding leftovers and negative zero are written as a plain 0.
  std::snprintf(text, sizeof text, "%.9g", std::fabs(value) < 1e-12 ? 0.0 : value);
  return text;
}

std::string vector(const Vec3& v) {
  return "<" + number(v[0]) + ", " + number(v[1]) + ", " + number(v[2]) + ">";
}

}  // namespace

Box3 textBox(const TextLayout& layout, int xSize, int ySize, double scale) {
  Box3 box;
  // Pixel centres are whole numbers, x from 1 and y from 0, so the edges lie on halves. For 3
  // columns of 8 and 2 rows of 16, x runs from 0.5 to 24.5 and y from -16.5 to 15.5, times the
  // scale.
  box.low = {0.5 * scale, (-0.5 - (layout.rows - 1) * ySize) * scale, -0.5 * scale};
  box.high = {(layout.columns * xSize + 0.5) * scale, (ySize - 0.5) * scale, 0.5 * scale};
  return box;
}

void PovSceneWriter::header(const SceneHeader& header) {
  header_ = header;
  out_.put("// POV-Ray 3.7 scene made by glyphscene from ");
  out_.put(commentText(sceneName_));
  out_.put(".\n// ");
  out_.put(commentText(header.firstLine));
  out_.put("\n// ");
  out_.put(commentText(header.secondLine));
  out_.put("\n#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n");
  out_.put(kRedFallback);
}

void PovSceneWriter::glyphEnd(const GlyphEnd& glyph) {
  PovGlyphWriter::glyphEnd(glyph);
  declared_.set(static_cast<std::size_t>(glyph.code));
  if (scale_ == 0) scale_ = glyph.scale[0].value;
}

void PovSceneWriter::finish(const SceneSummary& /*summary*/) {
  const double scale = scale_ != 0 ? scale_ : 10.0 / header_.ySize;
  const Box3 box = textBox(layout_, header_.xSize, header_.ySize, scale);
  const double aspect = static_cast<double>(size_.width) / size_.height;
  const CameraFrame frame = frameBox(box, aspect);
  const Vec3 centre = scaled(plus(box.low, box.high), 0.5);
  // The key light stands 1.5 times this far from the centre, so its distance stays in proportion
  // to the camera's.
  const double reach = std::sqrt(dot(minus(frame.location, centre), minus(frame.location, centre)));

  std::string text;
  text += "\ncamera {\n  perspective\n  location " + vector(frame.location) + "\n  right x * " +
          std::to_string(size_.width) + " / " + std::to_string(size_.height) +
          "\n  up y\n  angle " + number(frame.angle) + "\n  look_at " + vector(frame.lookAt) +
          "\n}\n";
  // A key light from the upper left in front, which casts the glyphs'
  // shadows on the floor, and a weak fill light from the camera.
  text += "light_source { " + vector(plus(centre, scaled(unit({-0.6, 1.1, -1}), 1.5 * reach))) +
          " color rgb <1, 1, 1> }\n";
  text += "light_source { " + vector(frame.location) + " color rgb <0.3, 0.3, 0.3> shadowless }\n";
  text += "background { color rgb <0.62, 0.74, 0.9> }\n";
  // The floor lies at the box's lower edge, so the last line's lowest pixel row stands on it.
  text += "plane {\n  y, " + number(box.low[1]) +
          "\n  pigment { checker color rgb <0.86, 0.86, 0.86> color rgb <0.7, 0.7, 0.7> scale " +
          number(10) + " }\n}\n";
  text += "\n// The text, one object per character.\n";
  const double advance = header_.xSize * scale;
  const double lineStep = header_.ySize * scale;
  for (const PlacedCharacter& placed : layout_.characters) {
    if (!declared_.test(placed.code)) continue;
    // The declaration has already applied the glyph's scale, so the shift is in scene units: at
    // 0.625 and a Y-size of 16, row 1 goes to y = -10.
    text += "object { " + objectNameOf(placed.code) + " translate " +
            vector({placed.column * advance, -placed.row * lineStep, 0}) + " }\n";
  }
  out_.put(text);
  out_.drain();
}

}  // namespace glyphray
