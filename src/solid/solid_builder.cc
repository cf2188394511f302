#include "solid/solid_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "solid/fine_region.h"
#include "solid/polygon_triangulator.h"

namespace glyphray {
namespace {

// From the builder's units (eighths of a pixel, x right and y up in the
// text's frame, z in millimetres up from the bottom) to the output.
struct Frame {
  double unitMm = 1;
  double originX = 0;  // units
  double originY = 0;
  double zTop = 0;  // mm
  bool upright = false;

  Point3 place(double x, double y, double z) const {
    const double mx = (x - originX) * unitMm;
    const double my = (y - originY) * unitMm;
    return upright ? Point3{mx, zTop - z, my} : Point3{mx, my, z};
  }
};

using Ring = std::vector<Point2>;

// One MeshPiece being filled, each distinct point one vertex.
class PieceBuilder {
 public:
  explicit PieceBuilder(const Frame& frame) : frame_(frame) {}

  std::uint32_t vertex(const Point2& p, double z) {
    Key key{p[0], p[1], z};
    auto [at, added] = index_.try_emplace(key, static_cast<std::uint32_t>(piece_.vertices.size()));
    if (added) piece_.vertices.push_back(frame_.place(p[0], p[1], z));
    return at->second;
  }

  // The polygon (outer ring counter-clockwise, holes clockwise) at height
  // z, facing up or down.
  void face(const std::vector<Ring>& rings, double z, bool up) {
    std::vector<std::uint32_t> ids;
    for (const Ring& ring : rings) {
      for (const Point2& p : ring) ids.push_back(vertex(p, z));
    }
    for (const auto& t : triangulatePolygon(rings)) {
      if (up) {
        piece_.triangles.push_back({ids[t[0]], ids[t[1]], ids[t[2]]});
      } else {
        piece_.triangles.push_back({ids[t[0]], ids[t[2]], ids[t[1]]});
      }
    }
  }

  // One rectangle from z0 to z1 on the side from ring[i] to ring[i + 1],
  // facing right of that direction (outward when the solid lies on the
  // left) or, `inward`, left of it; `keep` says which sides get one.
  template <typename Keep>
  void wall(const Ring& ring, double z0, double z1, bool inward, Keep keep) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point2& a = ring[i];
      const Point2& b = ring[(i + 1) % ring.size()];
      if (!keep(a, b)) continue;
      std::uint32_t a0 = vertex(a, z0), b0 = vertex(b, z0), a1 = vertex(a, z1), b1 = vertex(b, z1);
      if (inward) {
        piece_.triangles.push_back({a0, b1, b0});
        piece_.triangles.push_back({a0, a1, b1});
      } else {
        piece_.triangles.push_back({a0, b0, b1});
        piece_.triangles.push_back({a0, b1, a1});
      }
    }
  }
  void wall(const Ring& ring, double z0, double z1, bool inward) {
    wall(ring, z0, z1, inward, [](const Point2&, const Point2&) { return true; });
  }

  bool empty() const { return piece_.triangles.empty(); }
  const MeshPiece& piece() const { return piece_; }

 private:
  struct Key {
    double x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = 0;
      for (double v : {k.x, k.y, k.z}) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ static_cast<std::size_t>(bits)) * 0x100000001b3ULL + (h >> 29);
      }
      return h;
    }
  };

  const Frame& frame_;
  MeshPiece piece_;
  std::unordered_map<Key, std::uint32_t, KeyHash> index_;
};

Ring unitRing(const FineRing& ring, bool reversed) {
  Ring out;
  out.reserve(ring.points.size());
  for (const UnitPoint& p : ring.points) {
    out.push_back({static_cast<double>(p[0]), static_cast<double>(p[1])});
  }
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

// The box of a glyph's lit pixels relative to its pen position.
PixelBox litBoxOf(const GlyphPixels& glyph) {
  PixelBox box{0, 0, 0, 0};
  bool any = false;
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width; ++column) {
      if (!glyph.at(column, row)) continue;
      long x = glyph.left + column, y = glyph.top - 1 - row;
      if (!any) {
        box = {x, y, x + 1, y + 1};
        any = true;
      }
      box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
      box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
    }
  }
  return box;
}

// The plate: its rectangle, the tab with the hole at its left end, all in
// units.
struct Plate {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the rectangle around the letters
  bool hole = false;
  double tabX0 = 0, tabY0 = 0, tabY1 = 0;  // the tab: [tabX0, x0] x [tabY0, tabY1]
  Ring holeRing;                           // clockwise

  // The plate between x = left and x = right and between y = bottom and
  // y = top (left = x0 for the first strip, which takes the tab when its
  // band reaches the plate's ends), counter-clockwise, without repeated
  // points. `leftCorners` and `rightCorners` are the y of extra corners on
  // the left and right sides (those strictly inside the band count), where
  // the neighbouring strips' bands end.
  Ring band(double left, double right, double bottom, double top, bool first,
            const std::vector<double>& leftCorners, const std::vector<double>& rightCorners) const {
    Ring ring;
    auto add = [&](double x, double y) {
      Point2 p{x, y};
      if (ring.empty() || ring.back() != p) ring.push_back(p);
    };
    const bool tab = first && hole;
    if (tab) add(tabX0, tabY0), add(x0, tabY0);
    add(left, bottom), add(right, bottom);
    for (double y : rightCorners) {
      if (y > bottom && y < top) add(right, y);
    }
    add(right, top), add(left, top);
    for (auto y = leftCorners.rbegin(); y != leftCorners.rend(); ++y) {
      if (*y > bottom && *y < top) add(left, *y);
    }
    if (tab) add(x0, tabY1), add(tabX0, tabY1);
    if (ring.front() == ring.back()) ring.pop_back();
    return ring;
  }
};

struct Group {
  PixelBox box;
  std::vector<std::pair<PixelBox, std::size_t>> members;  // lit box, placement
};

// The group's characters in bands one above the other, apart by a pixel or
// more: each band's placements, and the y (units) halfway across each gap.
struct Bands {
  std::vector<std::vector<std::size_t>> placements;
  std::vector<PixelBox> boxes;  // each band's lit box
  std::vector<double> cuts;     // ascending; one fewer than bands
};

PixelBox unite(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Bands bandsOf(Group group) {
  std::sort(group.members.begin(), group.members.end(), [](const auto& a, const auto& b) {
    return a.first.y0 < b.first.y0 || (a.first.y0 == b.first.y0 && a.second < b.second);
  });
  Bands bands;
  long top = 0;
  for (const auto& [box, index] : group.members) {
    if (bands.placements.empty() || box.y0 > top) {
      if (!bands.placements.empty()) bands.cuts.push_back(4.0 * static_cast<double>(top + box.y0));
      bands.placements.emplace_back();
      bands.boxes.push_back(box);
      top = box.y1;
    }
    bands.placements.back().push_back(index);
    bands.boxes.back() = unite(bands.boxes.back(), box);
    top = std::max(top, box.y1);
  }
  return bands;
}

// Where the footprint's lower left corner lies in the text's frame, in
// millimetres, for the text whose lit pixels fill `lit`.
Point2 solidOriginMm(const PixelBox& lit, double pixelMm, const SolidOptions& options) {
  const double x0 = static_cast<double>(lit.x0) * pixelMm;
  const double y0 = static_cast<double>(lit.y0) * pixelMm;
  if (options.plateMm <= 0) return {x0, y0};
  const double margin = options.marginMm;
  if (options.holeMm <= 0) return {x0 - margin, y0 - margin};
  const double radius = options.holeMm / 2;
  const double middle = (y0 + static_cast<double>(lit.y1) * pixelMm) / 2;
  return {x0 - margin - 2 * (radius + margin), std::min(y0 - margin, middle - radius - margin)};
}

class TextSolidBuilder {
 public:
  TextSolidBuilder(const TextModel& model, const SolidOptions& options, MeshSink& mesh,
                   OutlineSink* outline)
      : model_(model), options_(options), mesh_(mesh), outline_(outline) {}

  void run() {
    depth_ = depthOf(options_, model_.pixelMm);
    plateMm_ = options_.plateMm;
    frame_.unitMm = model_.pixelMm / 8;
    frame_.upright = options_.upright;

    std::vector<PixelBox> glyphBoxes;
    for (const GlyphPixels& glyph : model_.glyphs) glyphBoxes.push_back(litBoxOf(glyph));
    std::vector<std::pair<PixelBox, std::size_t>> boxes;
    PixelBox lit{0, 0, 0, 0};
    for (std::size_t i = 0; i < model_.placements.size(); ++i) {
      const Placement& p = model_.placements[i];
      PixelBox b = glyphBoxes.at(p.glyph);
      if (b.empty()) continue;
      b = {b.x0 + p.x, b.y0 + p.y, b.x1 + p.x, b.y1 + p.y};
      if (boxes.empty()) lit = b;
      lit = {std::min(lit.x0, b.x0), std::min(lit.y0, b.y0), std::max(lit.x1, b.x1),
             std::max(lit.y1, b.y1)};
      boxes.push_back({b, i});
    }
    if (boxes.empty()) return;
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
      return a.first.x0 < b.first.x0 || (a.first.x0 == b.first.x0 && a.second < b.second);
    });

    hasPlate_ = plateMm_ > 0;
    if (hasPlate_) {
      const double margin = options_.marginMm / frame_.unitMm;
      plate_.x0 = 8.0 * static_cast<double>(lit.x0) - margin;
      plate_.x1 = 8.0 * static_cast<double>(lit.x1) + margin;
      plate_.y0 = 8.0 * static_cast<double>(lit.y0) - margin;
      plate_.y1 = 8.0 * static_cast<double>(lit.y1) + margin;
      if (options_.holeMm > 0) {
        const double radius = options_.holeMm / 2 / frame_.unitMm;
        const double middle = (plate_.y0 + plate_.y1) / 2;
        plate_.hole = true;
        plate_.tabX0 = plate_.x0 - 2 * (radius + margin);
        plate_.tabY0 = middle - radius - margin;
        plate_.tabY1 = middle + radius + margin;
        const double cx = plate_.x0 - margin - radius;
        for (int k = 0; k < kHoleSegments; ++k) {
          const double angle = -2 * M_PI * k / kHoleSegments;
          plate_.holeRing.push_back(
              {cx + radius * std::cos(angle), middle + radius * std::sin(angle)});
        }
      }
      frame_.zTop = options_.engrave ? plateMm_ : plateMm_ + depth_;
      left_ = plate_.x0;
      if (outline_) plateOutline();
    } else {
      frame_.zTop = depth_;
    }

    const Point2 origin = solidOriginMm(lit, model_.pixelMm, options_);
    frame_.originX = origin[0] / frame_.unitMm;
    frame_.originY = origin[1] / frame_.unitMm;

    // The sweep: a group takes every box that touches or overlaps its x
    // range; the first box that starts past it starts the next group, and
    // the plate is cut halfway across the gap between them. A group is
    // meshed once the next one is complete, whose bands' ends its strip's
    // right side must have as corners.
    std::vector<Group> waiting;
    Group group;
    for (const auto& [box, index] : boxes) {
      if (!group.members.empty() && box.x0 > group.box.x1) {
        waiting.push_back(std::move(group));
        group = Group();
        if (waiting.size() == 2) {
          meshGroup(waiting[0], &waiting[1]);
          waiting.erase(waiting.begin());
        }
      }
      if (group.members.empty()) {
        group.box = box;
      } else {
        group.box = unite(group.box, box);
      }
      group.members.push_back({box, index});
    }
    waiting.push_back(std::move(group));
    if (waiting.size() == 2) meshGroup(waiting[0], &waiting[1]);
    meshGroup(waiting.back(), nullptr);
  }

 private:
  void plateOutline() {
    if (options_.upright) {
      // Seen from above, a standing plate is a rectangle behind the letters.
      const double x0 = (plate_.hole ? plate_.tabX0 : plate_.x0);
      rectangle(Part::kPlate, x0, plate_.x1, frame_.zTop - plateMm_, frame_.zTop);
      return;
    }
    std::vector<Point2> ring;
    for (const Point2& p : plate_.band(plate_.x0, plate_.x1, plate_.y0, plate_.y1, true, {}, {})) {
      ring.push_back(flat(p));
    }
    outline_->ring(Part::kPlate, ring);
    if (plate_.hole) {
      ring.clear();
      for (const Point2& p : plate_.holeRing) ring.push_back(flat(p));
      outline_->ring(Part::kPlate, ring);
    }
  }

  Point2 flat(const Point2& p) const {
    Point3 q = frame_.place(p[0], p[1], 0);
    return {q[0], q[1]};
  }

  // A counter-clockwise rectangle from x0 to x1 (units) and Y from y0 to
  // y1 (mm), for an upright footprint.
  void rectangle(Part part, double x0, double x1, double y0, double y1) {
    const double a = (x0 - frame_.originX) * frame_.unitMm,
                 b = (x1 - frame_.originX) * frame_.unitMm;
    outline_->ring(part, {{a, y0}, {b, y0}, {b, y1}, {a, y1}});
  }

  // Meshes `group` (and, with a plate, its strip) band by band; `next` is
  // the group to its right, if any.
  void meshGroup(const Group& group, const Group* next) {
    const bool first = left_ == plate_.x0;
    // The first strip holds the tab, which no band may cut: one band there.
    Bands bands = bandsOf(group);
    if (hasPlate_ && first && plate_.hole) {
      std::vector<std::size_t> all;
      for (const auto& list : bands.placements) all.insert(all.end(), list.begin(), list.end());
      bands.placements.assign(1, all);
      bands.boxes.assign(1, group.box);
      bands.cuts.clear();
    }
    std::vector<double> rightCuts;
    if (next) rightCuts = bandsOf(*next).cuts;
    const double right = next ? 4.0 * static_cast<double>(group.box.x1 + next->box.x0) : plate_.x1;
    for (std::size_t b = 0; b < bands.placements.size(); ++b) {
      FineRegion region(bands.boxes[b]);
      for (std::size_t index : bands.placements[b]) {
        const Placement& p = model_.placements[index];
        region.lightGlyph(model_.glyphs[p.glyph], p.x, p.y);
      }
      region.trace();
      meshLetters(region);
      if (hasPlate_) {
        const double bottom = b == 0 ? plate_.y0 : bands.cuts[b - 1];
        const double top = b + 1 == bands.placements.size() ? plate_.y1 : bands.cuts[b];
        meshBand(region, first, next == nullptr, right, bottom, top, rightCuts);
      }
    }
    left_ = right;
    leftCuts_ = bands.cuts;
  }

  void meshLetters(const FineRegion& region) {
    const std::vector<FineRing>& rings = region.rings();
    std::vector<std::vector<std::size_t>> bySolid(static_cast<std::size_t>(region.solids()));
    for (std::size_t r = 0; r < rings.size(); ++r) {
      auto& list = bySolid[static_cast<std::size_t>(rings[r].solid)];
      // The outer ring first.
      list.push_back(r);
      if (rings[r].outer) std::swap(list.front(), list.back());
    }

    double zLow = 0, zHigh = depth_;
    if (hasPlate_) {
      zLow = options_.engrave ? plateMm_ - depth_ : plateMm_;
      zHigh = options_.engrave ? plateMm_ : plateMm_ + depth_;
    }
    const bool engraved = hasPlate_ && options_.engrave;
    const bool separate = hasPlate_ && options_.separateParts;
    std::vector<std::vector<Ring>> polygons;
    for (const auto& list : bySolid) {
      std::vector<Ring> polygon;
      for (std::size_t r : list) polygon.push_back(unitRing(rings[r], false));
      if (!engraved || separate) {
        PieceBuilder piece(frame_);
        piece.face(polygon, zHigh, true);
        // Joined to the plate, a raised letter has no bottom: the plate's
        // top is left open under it.
        if (!hasPlate_ || separate) piece.face(polygon, zLow, false);
        for (const Ring& ring : polygon) piece.wall(ring, zLow, zHigh, false);
        mesh_.add(Part::kText, piece.piece());
      }
      if (outline_ && !hasPlate_ && !options_.upright) {
        for (const Ring& ring : polygon) {
          std::vector<Point2> out;
          for (const Point2& p : ring) out.push_back(flat(p));
          outline_->ring(Part::kText, out);
        }
      }
      polygons.push_back(std::move(polygon));
    }
    // The cuts, floors and walls facing into them: the text's surface when
    // it closes up with the plate, else the plate's own, which then come
    // after the band's letters as the rest of the plate does.
    if (engraved) {
      for (const auto& polygon : polygons) {
        PieceBuilder piece(frame_);
        piece.face(polygon, zLow, true);
        for (const Ring& ring : polygon) piece.wall(ring, zLow, zHigh, true);
        mesh_.add(separate ? Part::kPlate : Part::kText, piece.piece());
      }
    }
    if (outline_ && options_.upright && !(hasPlate_ && options_.engrave)) uprightLetters(rings);
  }

  // The letters of a group seen from above when standing: the runs of x
  // their outer rings cover, each a rectangle as deep as the letters.
  void uprightLetters(const std::vector<FineRing>& rings) {
    std::vector<std::pair<long, long>> spans;
    for (const FineRing& ring : rings) {
      if (!ring.outer) continue;
      long lo = ring.points[0][0], hi = lo;
      for (const UnitPoint& p : ring.points) lo = std::min(lo, p[0]), hi = std::max(hi, p[0]);
      spans.push_back({lo, hi});
    }
    std::sort(spans.begin(), spans.end());
    const double y0 = frame_.zTop - (hasPlate_ ? plateMm_ + depth_ : depth_);
    for (std::size_t i = 0; i < spans.size();) {
      long lo = spans[i].first, hi = spans[i].second;
      for (++i; i < spans.size() && spans[i].first <= hi; ++i) hi = std::max(hi, spans[i].second);
      rectangle(Part::kText, static_cast<double>(lo), static_cast<double>(hi), y0, y0 + depth_);
    }
  }

  // The plate of one band of the strip from the last cut to `right`: its
  // top around the band's letters (whole under raised letters that close
  // on their own), its bottom, and its walls where it is the plate's edge.
  void meshBand(const FineRegion& region, bool first, bool last, double right, double bottom,
                double top, const std::vector<double>& rightCuts) {
    const Ring outline = plate_.band(left_, right, bottom, top, first, leftCuts_, rightCuts);
    const bool tab = first && plate_.hole;
    std::vector<Ring> whole{outline};
    if (tab) whole.push_back(plate_.holeRing);
    PieceBuilder piece(frame_);
    if (options_.separateParts && !options_.engrave) {
      // Raised letters with bottoms of their own stand on it.
      piece.face(whole, plateMm_, true);
    } else {
      std::vector<Ring> outside = whole;
      std::vector<std::vector<Ring>> enclosed(static_cast<std::size_t>(region.gaps()));
      for (const FineRing& ring : region.rings()) {
        auto& polygon = ring.gap == 0 ? outside : enclosed[static_cast<std::size_t>(ring.gap)];
        // Around an enclosed gap, the solid's hole is the gap's outer ring.
        polygon.push_back(unitRing(ring, true));
        if (!ring.outer) std::swap(polygon.front(), polygon.back());
      }
      piece.face(outside, plateMm_, true);
      for (const auto& polygon : enclosed) {
        if (!polygon.empty()) piece.face(polygon, plateMm_, true);
      }
    }
    piece.face(whole, 0, false);
    const double leftCut = left_;
    piece.wall(outline, 0, plateMm_, false, [&](const Point2& a, const Point2& b) {
      if (a[1] == b[1])
        return !((a[1] == bottom && bottom != plate_.y0) || (a[1] == top && top != plate_.y1));
      if (a[0] != b[0]) return true;
      return !((!first && a[0] == leftCut) || (!last && a[0] == right));
    });
    if (tab) piece.wall(plate_.holeRing, 0, plateMm_, false);
    mesh_.add(Part::kPlate, piece.piece());
  }

  const TextModel& model_;
  const SolidOptions& options_;
  MeshSink& mesh_;
  OutlineSink* outline_;
  Frame frame_;
  double depth_ = 0;
  double plateMm_ = 0;
  bool hasPlate_ = false;
  Plate plate_;
  double left_ = 0;               // where the next strip of plate starts
  std::vector<double> leftCuts_;  // where the bands of the strip before it end
};

void check(const SolidOptions& options, double pixelMm) {
  if (auto problem = problemWith(options, pixelMm)) throw std::invalid_argument(*problem);
}

}  // namespace

void buildSolidText(const TextModel& model, const SolidOptions& options, MeshSink& mesh,
                    OutlineSink* outline) {
  check(options, model.pixelMm);
  TextSolidBuilder(model, options, mesh, outline).run();
}

Point2 solidOriginMm(const TextModel& model, const SolidOptions& options) {
  return solidOriginMm(model.litBox(), model.pixelMm, options);
}

MeshPiece buildGlyphSolid(const GlyphPixels& glyph, double pixelMm, const SolidOptions& options) {
  check(options, pixelMm);
  PixelBox box = litBoxOf(glyph);
  if (box.empty()) return {};
  FineRegion region(box);
  region.lightGlyph(glyph, 0, 0);
  region.trace();
  Frame frame;
  frame.unitMm = pixelMm / 8;
  frame.upright = options.upright;
  const double depth = depthOf(options, pixelMm);
  frame.zTop = depth;
  PieceBuilder piece(frame);
  const std::vector<FineRing>& rings = region.rings();
  for (int solid = 0; solid < region.solids(); ++solid) {
    std::vector<Ring> polygon;
    for (const FineRing& ring : rings) {
      if (ring.solid != solid) continue;
      polygon.push_back(unitRing(ring, false));
      if (ring.outer) std::swap(polygon.front(), polygon.back());
    }
    piece.face(polygon, depth, true);
    piece.face(polygon, 0, false);
    for (const Ring& ring : polygon) piece.wall(ring, 0, depth, false);
  }
  return piece.piece();
}

}  // namespace glyphray
