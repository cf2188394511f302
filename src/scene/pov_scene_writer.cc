#include "scene/pov_scene_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace glyphray {
namespace {

// Horizontal field of view: narrow enough that a long line of text keeps
// its letters alike from one end to the other.
constexpr double kAngle = 30;
// Part of the picture's half-width (and half-height) the text may take.
constexpr double kFill = 0.92;
// From where the camera looks at the text: in front (-z), a little from the
// right and from above, so that the glyphs' sides and tops show their depth.
constexpr Vec3 kViewDirection = {0.3, 0.42, -1};

double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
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
  std::snprintf(text, sizeof text, "%.9g", std::fabs(value) < 1e-12 ? 0.0 : value);
  return text;
}

std::string vector(const Vec3& v) {
  return "<" + number(v[0]) + ", " + number(v[1]) + ", " + number(v[2]) + ">";
}

}  // namespace

Box3 textBox(const TextLayout& layout, int xSize, int ySize, double scale) {
  Box3 box;
  box.low = {0.5 * scale, (-0.5 - (layout.rows - 1) * ySize) * scale, -0.5 * scale};
  box.high = {(layout.columns * xSize + 0.5) * scale, (ySize - 0.5) * scale, 0.5 * scale};
  return box;
}

CameraFrame frameBox(const Box3& box, double aspect) {
  const Vec3 back = unit(kViewDirection);
  const Vec3 forward = scaled(back, -1);
  const Vec3 right = unit(cross({0, 1, 0}, forward));
  const Vec3 up = cross(forward, right);
  const double tanH = std::tan(kAngle / 2 * M_PI / 180) * kFill;
  const double tanV = tanH / aspect;

  std::array<Vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    corners[static_cast<std::size_t>(i)] = {(i & 1) ? box.high[0] : box.low[0],
                                            (i & 2) ? box.high[1] : box.low[1],
                                            (i & 4) ? box.high[2] : box.low[2]};
  }
  Vec3 target = scaled(plus(box.low, box.high), 0.5);
  double distance = 0;
  // Perspective makes the near end of the text look larger than the far
  // one, so the box's picture is not centred on its middle; a few rounds of
  // moving the camera sideways by the picture's off-centre part settle it.
  for (int round = 0; round < 6; ++round) {
    distance = 1e-6;
    for (const Vec3& corner : corners) {
      Vec3 q = minus(corner, target);
      double depth = dot(q, forward);
      distance = std::max(distance, std::fabs(dot(q, right)) / tanH - depth);
      distance = std::max(distance, std::fabs(dot(q, up)) / tanV - depth);
    }
    double lowR = 1e9, highR = -1e9, lowU = 1e9, highU = -1e9;
    for (const Vec3& corner : corners) {
      Vec3 q = minus(corner, target);
      double depth = distance + dot(q, forward);
      lowR = std::min(lowR, dot(q, right) / depth);
      highR = std::max(highR, dot(q, right) / depth);
      lowU = std::min(lowU, dot(q, up) / depth);
      highU = std::max(highU, dot(q, up) / depth);
    }
    target = plus(target, plus(scaled(right, (lowR + highR) / 2 * distance),
                               scaled(up, (lowU + highU) / 2 * distance)));
  }
  CameraFrame frame;
  frame.lookAt = target;
  frame.location = plus(target, scaled(back, distance));
  frame.angle = kAngle;
  return frame;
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
  text += "plane {\n  y, " + number(box.low[1]) +
          "\n  pigment { checker color rgb <0.86, 0.86, 0.86> color rgb <0.7, 0.7, 0.7> scale " +
          number(10) + " }\n}\n";
  text += "\n// The text, one object per character.\n";
  const double advance = header_.xSize * scale;
  const double lineStep = header_.ySize * scale;
  for (const PlacedCharacter& placed : layout_.characters) {
    if (!declared_.test(placed.code)) continue;
    text += "object { " + objectNameOf(placed.code) + " translate " +
            vector({placed.column * advance, -placed.row * lineStep, 0}) + " }\n";
  }
  out_.put(text);
  out_.drain();
}

}  // namespace glyphray
