#include "render/pov_picture_scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace glyphray {
namespace {

// Gathered text goes to the sink in pieces of about this size.
constexpr std::size_t kPiece = 1 << 16;
// The floor lies this part of a pixel below the lowest point of the text,
// so that the text's bottom faces and the floor never coincide (POV-Ray
// shows coincident surfaces as noise) while the shadows still meet the
// letters.
constexpr double kFloorGapPixels = 1e-3;
// Dots: unit spheres flattened to this depth (in pixels), as glyphray's -2.
constexpr double kDotDepth = 0.01;

class SceneText {
 public:
  explicit SceneText(const TextSink& sink) : sink_(sink) { text_.reserve(kPiece + 256); }
  ~SceneText() = default;
  SceneText(const SceneText&) = delete;
  SceneText& operator=(const SceneText&) = delete;

  SceneText& operator<<(std::string_view text) {
    text_ += text;
    if (text_.size() >= kPiece) flush();
    return *this;
  }
  SceneText& operator<<(double value) {
    char digits[32];
    if (std::fabs(value) < 1e-9) value = 0;
    auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 9);
    text_.append(digits, result.ptr);
    return *this;
  }
  SceneText& operator<<(std::size_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, result.ptr);
    return *this;
  }
  SceneText& operator<<(const Vec3& v) {
    return *this << "<" << v[0] << ", " << v[1] << ", " << v[2] << ">";
  }
  SceneText& operator<<(const Rgb& c) {
    return *this << "rgb <" << c.red << ", " << c.green << ", " << c.blue << ">";
  }
  void flush() {
    if (text_.empty()) return;
    sink_(text_);
    text_.clear();
  }

 private:
  const TextSink& sink_;
  std::string text_;
};

Vec3 povPoint(const Point3& p) {
  return {p[0], p[1], -p[2]};
}

Vec3 plus(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
double length(const Vec3& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

Box3 moved(const Box3& box, const Vec3& by) {
  Box3 out;
  if (!box.empty()) {
    out.add(plus(box.low, by));
    out.add(plus(box.high, by));
  }
  return out;
}

// Writes `piece` as a mesh2 named `name` with `texture`; its box in scene
// units. Nothing is written for a piece without triangles (POV-Ray refuses
// an empty mesh2).
Box3 declareMesh(SceneText& out, const std::string& name, const MeshPiece& piece,
                 SolidLayout layout, std::string_view texture) {
  Box3 box;
  if (piece.triangles.empty()) return box;
  out << "#declare " << name << " = mesh2 {\n  vertex_vectors { " << piece.vertices.size();
  for (const Point3& vertex : piece.vertices) {
    const Vec3 point = povPoint(flatPoint(vertex, layout));
    box.add(point);
    out << ",\n    " << point;
  }
  out << "\n  }\n  face_indices { " << piece.triangles.size();
  for (const auto& triangle : piece.triangles) {
    out << ",\n    <" << std::size_t{triangle[0]} << ", " << std::size_t{triangle[1]} << ", "
        << std::size_t{triangle[2]} << ">";
  }
  out << "\n  }\n  texture { " << texture << " }\n}\n";
  return box;
}

// Writes glyph `glyph`'s spheres (or dots) as one object named `name`.
Box3 declareSpheres(SceneText& out, const std::string& name, const GlyphPixels& glyph,
                    const TextModel& model) {
  const double mm = model.pixelMm;
  const bool dots = model.mode == PixelMode::kDots;
  const double depth = dots ? kDotDepth : 1;
  Box3 box;
  std::vector<Vec3> centres;
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width; ++column) {
      if (!glyph.at(column, row)) continue;
      Vec3 centre = {glyph.left + column + 0.5, glyph.top - 1 - row + 0.5, -kSphereDepthPixels};
      if (dots && !model.dotsScaledFirst) {
        // The older dot line moved the dot and then scaled the move along
        // with it: the dot lands at half its place within the glyph.
        centre[0] = glyph.left + (column + 0.5) / 2;
        centre[1] = glyph.top - glyph.height + (glyph.height - 1 - row + 0.5) / 2;
      }
      for (double& v : centre) v *= mm;
      box.add(Vec3{centre[0] - mm / 2, centre[1] - mm / 2, centre[2] - depth * mm / 2});
      box.add(Vec3{centre[0] + mm / 2, centre[1] + mm / 2, centre[2] + depth * mm / 2});
      centres.push_back(centre);
    }
  }
  if (centres.empty()) return box;
  out << "#declare " << name << " = ";
  // A union of one object makes POV-Ray warn; a lone sphere goes as it is.
  const bool single = centres.size() == 1;
  if (!single) out << "union {\n";
  for (const Vec3& centre : centres) {
    out << (single ? "" : "  ");
    if (dots) {
      out << "sphere { <0, 0, 0>, 1 scale <" << mm / 2 << ", " << mm / 2 << ", " << depth * mm / 2
          << "> translate " << centre;
    } else {
      out << "sphere { " << centre << ", " << mm / 2;
    }
    out << (single ? " texture { TextTexture } }\n" : " }\n");
  }
  if (!single) out << "  texture { TextTexture }\n}\n";
  return box;
}

std::string glyphName(std::uint32_t index) {
  return "Glyph_" + std::to_string(index);
}

}  // namespace

PictureSceneReport writePictureScene(const PictureScene& scene, const TextSink& sink) {
  const TextModel& model = *scene.model;
  const Looks& looks = scene.looks;
  const double mm = model.pixelMm;
  SceneText out(sink);
  PictureSceneReport report;

  out << "// POV-Ray 3.7 scene made by glyphscene: ";
  for (char c : scene.title) out << std::string_view(c >= ' ' && c < 127 ? &c : "?", 1);
  out << "\n#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n";
  out << "#declare TextTexture = texture {\n  pigment { color " << looks.text
      << " }\n  finish { ambient 0.12 diffuse 0.75 specular 0.25 roughness 0.03 }\n}\n";

  // Each glyph the text shows, declared once, with its box.
  std::vector<Box3> glyphBoxes(model.glyphs.size());
  std::vector<bool> used(model.glyphs.size(), false);
  for (const Placement& placement : model.placements) {
    if (placement.glyph < used.size()) used[placement.glyph] = true;
  }
  const bool spheres = model.mode == PixelMode::kSpheres || model.mode == PixelMode::kDots;
  for (std::uint32_t index = 0; index < model.glyphs.size(); ++index) {
    if (!used[index]) continue;
    const GlyphPixels& glyph = model.glyphs[index];
    if (std::find(glyph.lit.begin(), glyph.lit.end(), 1) == glyph.lit.end()) continue;
    if (spheres) {
      glyphBoxes[index] = declareSpheres(out, glyphName(index), glyph, model);
    } else {
      glyphBoxes[index] =
          declareMesh(out, glyphName(index), scene.glyphSolid(index), scene.layout, "TextTexture");
    }
    if (!glyphBoxes[index].empty()) ++report.glyphsDeclared;
  }

  Box3 shown;
  std::vector<Box3> lines;  // the lit part of each line of text, then the plate
  double advances = 0;
  std::size_t counted = 0;
  for (const Placement& placement : model.placements) {
    if (placement.glyph >= glyphBoxes.size()) continue;
    const Box3& box = glyphBoxes[placement.glyph];
    if (box.empty()) continue;
    const Box3 placed = moved(
        box, {static_cast<double>(placement.x) * mm, static_cast<double>(placement.y) * mm, 0});
    shown.add(placed);
    const auto line = static_cast<std::size_t>(std::max(placement.line, 0));
    if (line >= lines.size()) lines.resize(line + 1);
    lines[line].add(placed);
    advances += model.glyphs[placement.glyph].advance;
    ++counted;
  }
  Box3 plateBox;
  if (scene.plate != nullptr) {
    out << "#declare PlateTexture = texture {\n  pigment { color " << looks.plate
        << " }\n  finish { ambient 0.12 diffuse 0.75 specular 0.1 roughness 0.05 }\n}\n";
    plateBox = declareMesh(out, "Plate", *scene.plate, scene.layout, "PlateTexture");
    shown.add(plateBox);
    lines.push_back(plateBox);
  }
  if (shown.empty()) {
    // Nothing to show: the camera frames a line's height of floor.
    const double side = std::max(model.lineHeight, 1) * mm;
    shown.add(Vec3{0, 0, 0});
    shown.add(Vec3{side, side, 0});
    lines.push_back(shown);
  }

  // Everything moves up so that its lowest point rests on the floor (y = 0).
  const double lift = -shown.low[1];
  shown = moved(shown, {0, lift, 0});
  for (Box3& box : lines) box = moved(box, {0, lift, 0});
  report.framed = shown;
  const double aspect = static_cast<double>(scene.size.width) / scene.size.height;
  const CameraFrame frame = frameBoxes(lines, aspect, looks.view);
  report.camera = frame;
  const Vec3 centre = {(shown.low[0] + shown.high[0]) / 2, (shown.low[1] + shown.high[1]) / 2,
                       (shown.low[2] + shown.high[2]) / 2};
  const Vec3 toCamera = {frame.location[0] - centre[0], frame.location[1] - centre[1],
                         frame.location[2] - centre[2]};
  const double reach = length(toCamera);
  if (counted > 0) {
    const double advanceMm = advances / static_cast<double>(counted) * mm;
    report.warning =
        legibilityWarning(pixelsAcross(frame, scene.size, centre, advanceMm), scene.size);
  }

  out << "\ncamera {\n  perspective\n  location " << frame.location << "\n  right x * "
      << std::size_t(static_cast<unsigned>(scene.size.width)) << " / "
      << std::size_t(static_cast<unsigned>(scene.size.height)) << "\n  up y\n  angle "
      << frame.angle << "\n  look_at " << frame.lookAt << "\n}\n";

  // The key light from the upper left in front casts the shadows; a weak
  // fill light from the camera keeps the shaded sides readable.
  const Vec3 keyDirection = {-0.6 / 1.62, 1.1 / 1.62, -1 / 1.62};
  const Vec3 key = {centre[0] + keyDirection[0] * 1.5 * reach,
                    centre[1] + keyDirection[1] * 1.5 * reach,
                    centre[2] + keyDirection[2] * 1.5 * reach};
  out << "light_source {\n  " << key << "\n  color rgb <1, 1, 1>\n";
  if (looks.quality == Quality::kHigh) {
    // Soft shadows: a square light of a tenth of the camera's distance,
    // sampled 5 x 5, adaptively, facing the point it lights.
    const double side = 0.1 * reach;
    out << "  area_light <" << side << ", 0, 0>, <0, 0, " << side
        << ">, 5, 5\n  adaptive 1\n  jitter\n  circular\n  orient\n";
  }
  out << "}\n";
  if (looks.quality != Quality::kDraft) {
    out << "light_source { " << frame.location << " color rgb <0.3, 0.3, 0.3> shadowless }\n";
  }
  if (looks.background.transparent) {
    out << "background { color rgbt <0, 0, 0, 1> }\n";
  } else {
    out << "background { color " << looks.background.color << " }\n";
  }
  if (looks.floor != FloorKind::kNone) {
    out << "plane {\n  y, " << -kFloorGapPixels * mm << "\n  pigment { ";
    if (looks.floor == FloorKind::kChecker) {
      // Squares of a line's height, larger for long texts so that the
      // pattern stays coarser than the picture's pixels.
      const double extent = std::max(shown.high[0] - shown.low[0], shown.high[1] - shown.low[1]);
      const double square = std::max({model.lineHeight * mm, extent / 24, mm});
      out << "checker color rgb <0.86, 0.86, 0.86> color rgb <0.7, 0.7, 0.7> scale " << square;
    } else {
      out << "color rgb <0.8, 0.8, 0.8>";
    }
    out << " }\n  finish { ambient 0.1 diffuse 0.8 }\n}\n";
  }

  if (!plateBox.empty()) out << "object { Plate translate <0, " << lift << ", 0> }\n";
  out << "\n// The text, one copy of its glyph per character.\n";
  for (const Placement& placement : model.placements) {
    if (placement.glyph >= glyphBoxes.size() || glyphBoxes[placement.glyph].empty()) continue;
    out << "object { Glyph_" << std::size_t{placement.glyph} << " translate "
        << Vec3{static_cast<double>(placement.x) * mm, static_cast<double>(placement.y) * mm + lift,
                0}
        << " }\n";
    ++report.charactersPlaced;
  }
  out.flush();
  return report;
}

}  // namespace glyphray
