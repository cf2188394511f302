/*
 * Turns the text into one triangle mesh and gives that mesh out as binary STL or OBJ text. While
 * the scene file is read, MeshCollector sorts the primitives of the glyphs the text uses into lit
 * cells, spheres or flat triangles, in glyph pixels. build() comes after the reading, since it
 * needs the header, the scale and the finished glyphs; it scales and places those shapes for each
 * character. Triangles enter the mesh through addFacing, so their winding is settled in one place.
 */
#include "scene/mesh_builder.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_set>

namespace glyphray {
namespace {

// Rings and segments of a tessellated sphere.
constexpr int kRings = 8;
constexpr int kSegments = 16;

Point3 sub(const Point3& a, const Point3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Point3 crossOf(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dotOf(const Point3& a, const Point3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Scene coordinates to mesh coordinates (see the header).
Point3 meshPoint(double x, double y, double z) {
  // Swapping two axes mirrors the shape, so a winding taken over from the scene would come out
  // reversed; addFacing sets it anew from a direction.
  return {x, z, y};
}

// Adds the triangle wound so that it faces `outward`.
void addFacing(std::vector<MeshTriangle>& out, const Point3& a, const Point3& b, const Point3& c,
               const Point3& outward) {
  Point3 normal = crossOf(sub(b, a), sub(c, a));
  // The cross product points to the side from which a, b, c run counter-clockwise; if that is
  // against `outward`, swapping b and c turns the triangle over. A triangle without area gives 0
  // and keeps its order.
  if (dotOf(normal, outward) >= 0) {
    out.push_back({{a, b, c}});
  } else {
    out.push_back({{a, c, b}});
  }
}

std::uint64_t cellKey(long x, long y) {
  // Both halves pass through 32 unsigned bits first, as a negative y would otherwise sign-extend
  // over x's half: (1, -1) gives 0x00000001FFFFFFFF. Cells stay distinct while their coordinates
  // fit 32 bits.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
         static_cast<std::uint32_t>(y);
}

}  // namespace

void MeshCollector::glyphStart(const GlyphStart& glyph) {
  // -1 makes primitive() skip what follows until the next wanted glyph starts.
  current_ = layout_.codes.test(static_cast<std::size_t>(glyph.code)) ? glyph.code : -1;
  // A later declaration under the same name replaces the earlier one, as
  // it does in the ray tracer.
  if (current_ >= 0) glyphs_[static_cast<std::size_t>(current_)] = Glyph();
}

void MeshCollector::primitive(const ScenePrimitive& primitive) {
  if (current_ < 0) return;
  Glyph& glyph = glyphs_[static_cast<std::size_t>(current_)];
  const SceneNumber* n = primitive.number.data();
  switch (primitive.kind) {
    case PrimitiveKind::kBoxFace:
      // Every lit pixel has exactly one front face; its first triangle
      // starts at the pixel's lower left corner.
      if (primitive.face == BoxFace::kFront && !primitive.secondOfPair) {
        // The corner lies half a pixel below and left of the centre, and centres are whole
        // numbers: a corner at 2.5 gives cell 3, which build() spans from 2.5 to 3.5. Rounding
        // absorbs small errors in the value.
        glyph.cells.push_back({static_cast<int>(std::lround(n[0].value + 0.5)),
                               static_cast<int>(std::lround(n[1].value + 0.5))});
      }
      break;
    case PrimitiveKind::kSphere:
      glyph.spheres.push_back(
          {{n[3].value, n[3].value, n[3].value}, {n[0].value, n[1].value, n[2].value}, true});
      break;
    case PrimitiveKind::kDot:
      glyph.spheres.push_back({{n[0].value, n[1].value, n[2].value},
                               {n[3].value, n[4].value, n[5].value},
                               primitive.scaleFirst});
      break;
    case PrimitiveKind::kSquare: {
      std::array<double, 9> corners;
      for (std::size_t i = 0; i < 9; ++i) corners[i] = n[i].value;
      glyph.flatTriangles.push_back(corners);
      anyFlat_ = true;
      break;
    }
  }
}

void MeshCollector::glyphEnd(const GlyphEnd& glyph) {
  // Taken from the first glyph with a non-zero x scale, whether the text uses it or not; build()
  // applies this one factor to all glyphs and axes.
  if (scale_ == 0) scale_ = glyph.scale[0].value;
  if (current_ >= 0) glyphs_[static_cast<std::size_t>(current_)].declared = true;
  current_ = -1;
}

Mesh MeshCollector::build() const {
  Mesh mesh;
  // With no scale read, a character cell comes out 10 units high: for a Y-size of 16, 0.625 per
  // pixel.
  const double s = scale_ != 0 ? scale_ : 10.0 / header_.ySize;
  mesh.scale = s;
  mesh.flat = anyFlat_;

  // Box mode works on whole pixels of the text: the characters' cells
  // shifted by their places, which are whole pixels too (an advance of
  // X-size pixels, a line of Y-size).
  std::unordered_set<std::uint64_t> lit;
  std::vector<std::array<long, 2>> cells;
  for (const PlacedCharacter& placed : layout_.characters) {
    const Glyph& glyph = glyphs_[placed.code];
    if (!glyph.declared) continue;
    const long dx = static_cast<long>(placed.column) * header_.xSize;
    // Rows count downwards while y grows upwards: with a Y-size of 16, cell y 5 of a character in
    // row 1 lands on -11.
    const long dy = -static_cast<long>(placed.row) * header_.ySize;
    for (const auto& cell : glyph.cells) {
      long x = cell[0] + dx;
      long y = cell[1] + dy;
      // The set answers the neighbour lookups below and drops duplicates; the vector keeps the
      // order of insertion, so the output does not depend on hashing.
      if (lit.insert(cellKey(x, y)).second) cells.push_back({x, y});
    }
    const double ox = static_cast<double>(dx) * s;
    const double oy = static_cast<double>(dy) * s;
    for (const auto& t : glyph.flatTriangles) {
      addFacing(mesh.triangles, meshPoint(t[0] * s + ox, t[1] * s + oy, t[2] * s),
                meshPoint(t[3] * s + ox, t[4] * s + oy, t[5] * s),
                meshPoint(t[6] * s + ox, t[7] * s + oy, t[8] * s), meshPoint(0, 0, -1));
    }
    for (const Sphere& sphere : glyph.spheres) {
      // The unit sphere's points, through the primitive's own moves, the
      // glyph's scale and the character's place.
      auto place = [&](double ux, double uy, double uz) {
        std::array<double, 3> p = {ux, uy, uz};
        for (std::size_t i = 0; i < 3; ++i) {
          // The order matters: for 1 with scale 0.5 and translate 3, scaling first gives 3.5,
          // moving first gives 2.
          p[i] = sphere.scaleFirst ? p[i] * sphere.scale[i] + sphere.translate[i]
                                   : (p[i] + sphere.translate[i]) * sphere.scale[i];
        }
        return meshPoint(p[0] * s + ox, p[1] * s + oy, p[2] * s);
      };
      std::array<std::array<Point3, kSegments>, kRings + 1> grid;
      for (int ring = 0; ring <= kRings; ++ring) {
        double theta = M_PI * ring / kRings;
        for (int segment = 0; segment < kSegments; ++segment) {
          double phi = 2 * M_PI * segment / kSegments;
          // The poles are one point, whatever the segment.
          double r = (ring == 0 || ring == kRings) ? 0 : std::sin(theta);
          // sin(M_PI) is not exactly 0 in floating point, so computed poles could split into
          // slightly different points; fixed values give one point that objText can share.
          double h = ring == 0 ? 1 : ring == kRings ? -1 : std::cos(theta);
          grid[static_cast<std::size_t>(ring)][static_cast<std::size_t>(segment)] =
              place(r * std::cos(phi), h, r * std::sin(phi));
        }
      }
      // The ellipsoid is convex, so the direction from its centre to a triangle's middle tells
      // outside from inside.
      const Point3 centre = place(0, 0, 0);
      auto add = [&](const Point3& a, const Point3& b, const Point3& c) {
        Point3 middle = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3,
                         (a[2] + b[2] + c[2]) / 3};
        addFacing(mesh.triangles, a, b, c, sub(middle, centre));
      };
      for (std::size_t ring = 0; ring < kRings; ++ring) {
        for (std::size_t segment = 0; segment < kSegments; ++segment) {
          std::size_t next = (segment + 1) % kSegments;
          const Point3& a = grid[ring][segment];
          const Point3& b = grid[ring][next];
          const Point3& c = grid[ring + 1][segment];
          const Point3& d = grid[ring + 1][next];
          // Next to a pole one of the quad's sides is a point: one triangle.
          if (ring != 0) add(a, b, d);
          if (ring + 1 != kRings) add(a, d, c);
        }
      }
    }
  }

  // Every side of a lit cell whose neighbour is not lit is a face of the
  // solid; the cells' front and back are always faces, the solid being one
  // pixel deep.
  static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  const double h = 0.5 * s;
  for (const auto& cell : cells) {
    const double cx = static_cast<double>(cell[0]) * s;
    const double cy = static_cast<double>(cell[1]) * s;
    auto quad = [&](const Point3& a, const Point3& b, const Point3& c, const Point3& d,
                    const Point3& outward) {
      addFacing(mesh.triangles, a, b, c, outward);
      addFacing(mesh.triangles, a, c, d, outward);
    };
    // Front (toward the viewer, scene z = -0.5) and back.
    for (double z : {-h, h}) {
      quad(meshPoint(cx - h, cy - h, z), meshPoint(cx + h, cy - h, z), meshPoint(cx + h, cy + h, z),
           meshPoint(cx - h, cy + h, z), meshPoint(0, 0, z));
    }
    for (const auto& step : kSteps) {
      // `lit` holds the cells of the whole text, so walls between touching characters go too. Two
      // cells side by side keep 10 of their 12 faces, which makes 20 triangles.
      if (lit.count(cellKey(cell[0] + step[0], cell[1] + step[1])) != 0) continue;
      if (step[0] != 0) {
        double x = cx + step[0] * h;
        quad(meshPoint(x, cy - h, -h), meshPoint(x, cy + h, -h), meshPoint(x, cy + h, h),
             meshPoint(x, cy - h, h), meshPoint(step[0], 0, 0));
      } else {
        double y = cy + step[1] * h;
        quad(meshPoint(cx - h, y, -h), meshPoint(cx + h, y, -h), meshPoint(cx + h, y, h),
             meshPoint(cx - h, y, h), meshPoint(0, step[1], 0));
      }
    }
  }
  mesh.litCells = static_cast<long>(cells.size());
  return mesh;
}

std::string stlBytes(const Mesh& mesh) {
  static_assert(std::endian::native == std::endian::little, "STL is little-endian");
  std::string out(80, '\0');
  const char title[] = "binary STL made by glyphscene, millimetres";
  // Without its terminator the title takes 42 of the 80 bytes; a longer one must still fit. It
  // must not start with "solid", which many readers take as the mark of a text STL.
  std::memcpy(out.data(), title, sizeof title - 1);
  auto putU32 = [&](std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); };
  auto putFloat = [&](double value) {
    float f = static_cast<float>(value);
    out.append(reinterpret_cast<const char*>(&f), 4);
  };
  putU32(static_cast<std::uint32_t>(mesh.triangles.size()));
  for (const MeshTriangle& t : mesh.triangles) {
    Point3 n = crossOf(sub(t.corner[1], t.corner[0]), sub(t.corner[2], t.corner[0]));
    double length = std::sqrt(dotOf(n, n));
    for (double v : n) putFloat(length > 0 ? v / length : 0);
    for (const Point3& p : t.corner) {
      for (double v : p) putFloat(v);
    }
    // The attribute byte count, left at zero, ends each 50-byte record: a single cell's 12
    // triangles make a file of 84 + 600 = 684 bytes.
    out.append(2, '\0');
  }
  return out;
}

std::string objText(const Mesh& mesh) {
  std::map<Point3, std::size_t> index;
  std::string vertices;
  std::string faces;
  char line[128];
  for (const MeshTriangle& t : mesh.triangles) {
    std::size_t ids[3];
    for (std::size_t i = 0; i < 3; ++i) {
      // Numbers start at 1, as OBJ requires. The size is read before the insertion, and emplace
      // keeps the old number of a known corner, so numbers match the order of the "v" lines.
      // Corners are shared when their coordinates are exactly equal.
      auto [at, added] = index.emplace(t.corner[i], index.size() + 1);
      if (added) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", t.corner[i][0], t.corner[i][1],
                      t.corner[i][2]);
        vertices += line;
      }
      ids[i] = at->second;
    }
    std::snprintf(line, sizeof line, "f %zu %zu %zu\n", ids[0], ids[1], ids[2]);
    faces += line;
  }
  return "# Wavefront OBJ made by glyphscene, millimetres, Z up\n" + vertices + faces;
}

}  // namespace glyphray
