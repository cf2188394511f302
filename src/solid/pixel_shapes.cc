/*
 * Turns the lit pixels of a text model into triangles, either placed for a whole text or relative
 * to the pen for a single glyph. The whole-text path walks the pixels twice: once to find the
 * lowest x and y over all placements, then again to build one piece per placement, shifted by that
 * minimum. Both passes share one pixel walker, so the bounds and the geometry agree on where each
 * centre lies. Ellipsoids are built round the origin in millimetres and then moved, while squares
 * are placed corner by corner.
 */
#include "solid/pixel_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glyphray {
namespace {

// Radii start in pixels; buildPixelShapes makes a second copy in millimetres for addEllipsoid, so
// the unit depends on which copy is in hand.
struct Shape {
  double radiusX, radiusY, radiusZ;  // pixels
  bool halved;                       // dots placed at half their offsets
};

// The centre of each lit pixel of `placement`, in pixels.
template <typename Visit>
void eachPixel(const TextModel& model, const Placement& placement, bool halved, Visit visit) {
  const GlyphPixels& glyph = model.glyphs.at(placement.glyph);
  const double penX = static_cast<double>(placement.x), penY = static_cast<double>(placement.y);
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width; ++column) {
      if (!glyph.at(column, row)) continue;
      // Rows count downwards from the top while y grows upwards: with top 7, row 0 has its centre
      // at dy 6.5 and row 6 at 0.5.
      double dx = glyph.left + column + 0.5, dy = glyph.top - 1 - row + 0.5;
      // Only the offset from the pen is halved, so characters keep their spacing while their dots
      // draw together.
      if (halved) dx /= 2, dy /= 2;
      visit(penX + dx, penY + dy);
    }
  }
}

void addEllipsoid(MeshPiece& piece, const Point3& centre, const Shape& shape) {
  // A piece gathers many ellipsoids, so indices must start from the vertices already there.
  const auto first = static_cast<std::uint32_t>(piece.vertices.size());
  // Pole, rings 1 to kSphereRings - 1 of kSphereSegments corners, pole.
  piece.vertices.push_back({centre[0], centre[1], centre[2] + shape.radiusZ});
  for (int ring = 1; ring < kSphereRings; ++ring) {
    const double theta = M_PI * ring / kSphereRings;
    for (int segment = 0; segment < kSphereSegments; ++segment) {
      const double phi = 2 * M_PI * segment / kSphereSegments;
      piece.vertices.push_back({centre[0] + shape.radiusX * std::sin(theta) * std::cos(phi),
                                centre[1] + shape.radiusY * std::sin(theta) * std::sin(phi),
                                centre[2] + shape.radiusZ * std::cos(theta)});
    }
  }
  piece.vertices.push_back({centre[0], centre[1], centre[2] - shape.radiusZ});
  const std::uint32_t south = static_cast<std::uint32_t>(piece.vertices.size() - 1);
  auto corner = [&](int ring, int segment) -> std::uint32_t {
    if (ring == 0) return first;
    if (ring == kSphereRings) return south;
    // The modulo closes each ring: segment 16 is segment 0 again, so no seam vertices are
    // duplicated. One ellipsoid has 1 + 7 * 16 + 1 = 114 vertices.
    return first + 1 +
           static_cast<std::uint32_t>((ring - 1) * kSphereSegments + segment % kSphereSegments);
  };
  for (int ring = 0; ring < kSphereRings; ++ring) {
    for (int segment = 0; segment < kSphereSegments; ++segment) {
      const std::uint32_t a = corner(ring, segment), b = corner(ring + 1, segment),
                          c = corner(ring + 1, segment + 1), d = corner(ring, segment + 1);
      // Next to a pole one side of the band's quad is a point.
      if (ring + 1 != kSphereRings) piece.triangles.push_back({a, b, c});
      if (ring != 0) piece.triangles.push_back({a, c, d});
    }
  }
}

}  // namespace

void buildPixelShapes(const TextModel& model, const SolidOptions& options, MeshSink& mesh) {
  Shape shape{0.5, 0.5, 0.5, false};
  if (model.mode == PixelMode::kDots) shape = {0.5, 0.5, 0.01, !model.dotsScaledFirst};
  const bool squares = model.mode == PixelMode::kSquares;
  if (model.mode == PixelMode::kBoxes) return;
  // With no thickness, the upright branch of place puts squares at Y = 0.
  if (squares) shape.radiusZ = 0;

  // Must be complete before place is called, since it subtracts these. Without lit pixels they
  // stay infinite, but then place is never called.
  double lowX = std::numeric_limits<double>::infinity(), lowY = lowX;
  for (const Placement& placement : model.placements) {
    eachPixel(model, placement, shape.halved, [&](double x, double y) {
      lowX = std::min(lowX, x - shape.radiusX);
      lowY = std::min(lowY, y - shape.radiusY);
    });
  }
  const double mm = model.pixelMm;
  // Output coordinates of a point at (x, y) pixels and z mm above the
  // lowest point.
  auto place = [&](double x, double y, double z) -> Point3 {
    const double mx = (x - lowX) * mm, my = (y - lowY) * mm;
    // Standing up is a quarter turn about X, not a swap of axes, which would mirror the triangles.
    // Height above the lowest point becomes depth: z from 0 to 2r gives Y from 2r down to 0.
    return options.upright ? Point3{mx, 2 * shape.radiusZ * mm - z, my} : Point3{mx, my, z};
  };
  const Shape scaled{shape.radiusX * mm, shape.radiusY * mm, shape.radiusZ * mm, shape.halved};
  for (const Placement& placement : model.placements) {
    MeshPiece piece;
    eachPixel(model, placement, shape.halved, [&](double x, double y) {
      if (squares) {
        const auto first = static_cast<std::uint32_t>(piece.vertices.size());
        piece.vertices.push_back(place(x - 0.5, y - 0.5, 0));
        piece.vertices.push_back(place(x + 0.5, y - 0.5, 0));
        piece.vertices.push_back(place(x + 0.5, y + 0.5, 0));
        piece.vertices.push_back(place(x - 0.5, y + 0.5, 0));
        piece.triangles.push_back({first, first + 1, first + 2});
        piece.triangles.push_back({first, first + 2, first + 3});
        return;
      }
      // Vertices before this one belong to earlier pixels and have already been moved.
      const std::size_t start = piece.vertices.size();
      addEllipsoid(piece, {0, 0, 0}, scaled);
      // The ellipsoid built round the origin, then turned and moved as a
      // whole (a rotation keeps its triangles' winding).
      const Point3 centre = place(x, y, scaled.radiusZ);
      for (std::size_t v = start; v < piece.vertices.size(); ++v) {
        Point3& p = piece.vertices[v];
        p = options.upright ? Point3{centre[0] + p[0], centre[1] - p[2], centre[2] + p[1]}
                            : Point3{centre[0] + p[0], centre[1] + p[1], centre[2] + p[2]};
      }
    });
    // A character without lit pixels, such as a blank, hands nothing to the sink.
    if (!piece.triangles.empty()) mesh.add(Part::kText, piece);
  }
}

// Coordinates stay relative to the pen, so they may be negative, and a glyph with no lit pixels
// gives an empty piece.
MeshPiece buildGlyphSquares(const GlyphPixels& glyph, double pixelMm) {
  MeshPiece piece;
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width; ++column) {
      if (!glyph.at(column, row)) continue;
      const double x = (glyph.left + column) * pixelMm;
      const double y = (glyph.top - 1 - row) * pixelMm;
      const auto first = static_cast<std::uint32_t>(piece.vertices.size());
      piece.vertices.push_back({x, y, 0});
      piece.vertices.push_back({x + pixelMm, y, 0});
      piece.vertices.push_back({x + pixelMm, y + pixelMm, 0});
      piece.vertices.push_back({x, y + pixelMm, 0});
      piece.triangles.push_back({first, first + 1, first + 2});
      piece.triangles.push_back({first, first + 2, first + 3});
    }
  }
  return piece;
}

}  // namespace glyphray
