#include "solid/polygon_triangulator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace glyphray {
namespace {

struct Node {
  double x = 0;
  double y = 0;
  std::uint32_t index = 0;
  std::size_t prev = 0;
  std::size_t next = 0;
};

double cross(const Node& o, const Node& a, const Node& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool samePlace(const Node& a, const Node& b) {
  return a.x == b.x && a.y == b.y;
}

// How far cross(o, a, b) may be from its true value through rounding: the
// plate's corners are no whole units, and three of its points on one line
// must not pass for a sliver of a triangle. Whole units cross exactly.
double slack(const Node& o, const Node& a, const Node& b) {
  const double scale = 1 + std::max({std::abs(o.x), std::abs(o.y), std::abs(a.x), std::abs(a.y),
                                     std::abs(b.x), std::abs(b.y)});
  return 1e-14 * scale * scale;
}

// Whether a -> o -> b turns left by more than rounding could make up.
bool turnsLeft(const Node& a, const Node& o, const Node& b) {
  return cross(a, o, b) > slack(a, o, b);
}

// Whether p lies inside triangle abc (counter-clockwise), on its sides, or
// so close to them that rounding could have moved it out.
bool inClosedTriangle(const Node& a, const Node& b, const Node& c, const Node& p) {
  return cross(a, b, p) >= -slack(a, b, p) && cross(b, c, p) >= -slack(b, c, p) &&
         cross(c, a, p) >= -slack(c, a, p);
}

// Whether segments pq and rs cross at a point inside both.
bool crossProperly(const Node& p, const Node& q, const Node& r, const Node& s) {
  double d1 = cross(p, q, r), d2 = cross(p, q, s), d3 = cross(r, s, p), d4 = cross(r, s, q);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether p lies strictly inside segment ab.
bool onOpenSegment(const Node& a, const Node& b, const Node& p) {
  if (cross(a, b, p) != 0 || samePlace(a, p) || samePlace(b, p)) return false;
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

class Triangulator {
 public:
  explicit Triangulator(const std::vector<std::vector<Point2>>& rings) {
    std::uint32_t index = 0;
    std::vector<std::size_t> starts;
    for (const auto& ring : rings) {
      if (ring.size() < 3) throw std::logic_error("triangulatePolygon: a ring of fewer than 3");
      std::size_t first = nodes_.size();
      for (const Point2& p : ring) {
        Node node;
        node.x = p[0], node.y = p[1], node.index = index++;
        node.prev = nodes_.size() == first ? first + ring.size() - 1 : nodes_.size() - 1;
        node.next = nodes_.size() + 1 == first + ring.size() ? first : nodes_.size() + 1;
        nodes_.push_back(node);
      }
      starts.push_back(first);
    }
    start_ = starts[0];
    count_ = rings[0].size();
    // Holes from the rightmost inwards, each joined to the outer boundary by
    // a bridge to its right, which then crosses none of the holes left.
    std::vector<std::pair<std::size_t, std::size_t>> holes;  // rightmost node, ring size
    for (std::size_t h = 1; h < starts.size(); ++h) {
      holes.push_back({rightmost(starts[h]), rings[h].size()});
    }
    std::sort(holes.begin(), holes.end(), [&](const auto& a, const auto& b) {
      const Node& p = nodes_[a.first];
      const Node& q = nodes_[b.first];
      return p.x > q.x || (p.x == q.x && p.y < q.y);
    });
    for (const auto& [m, size] : holes) {
      bridge(m, size);
      bridged_ = true;
    }
  }

  std::vector<std::array<std::uint32_t, 3>> run() {
    std::vector<std::array<std::uint32_t, 3>> out;
    out.reserve(count_);
    std::size_t ear = start_;
    std::size_t stop = ear;
    while (count_ > 3) {
      const Node& v = nodes_[ear];
      if (isEar(ear)) {
        out.push_back({nodes_[v.prev].index, v.index, nodes_[v.next].index});
        std::size_t prev = v.prev, next = v.next;
        nodes_[prev].next = next;
        nodes_[next].prev = prev;
        --count_;
        ear = prev;
        stop = ear;
        continue;
      }
      ear = v.next;
      if (ear == stop) throw std::logic_error("triangulatePolygon: no ear left");
    }
    const Node& v = nodes_[ear];
    if (!turnsLeft(nodes_[v.prev], v, nodes_[v.next])) {
      throw std::logic_error("triangulatePolygon: the last triangle is flat");
    }
    out.push_back({nodes_[v.prev].index, v.index, nodes_[v.next].index});
    return out;
  }

 private:
  std::size_t rightmost(std::size_t first) const {
    std::size_t best = first;
    for (std::size_t n = nodes_[first].next; n != first; n = nodes_[n].next) {
      if (nodes_[n].x > nodes_[best].x ||
          (nodes_[n].x == nodes_[best].x && nodes_[n].y < nodes_[best].y)) {
        best = n;
      }
    }
    return best;
  }

  // Whether the direction from node p to point m leaves p into the polygon.
  bool locallyInside(std::size_t p, const Node& m) const {
    const Node& a = nodes_[nodes_[p].prev];
    const Node& o = nodes_[p];
    const Node& b = nodes_[nodes_[p].next];
    if (cross(a, o, b) >= 0) return cross(a, o, m) > 0 && cross(o, b, m) > 0;
    return cross(a, o, m) > 0 || cross(o, b, m) > 0;
  }

  // Whether segment m-p meets no side or corner of the outer list but at p.
  bool clearOf(const Node& m, const Node& p) const {
    std::size_t n = start_;
    do {
      const Node& a = nodes_[n];
      const Node& b = nodes_[a.next];
      if (crossProperly(m, p, a, b) || onOpenSegment(m, p, a)) return false;
      n = a.next;
    } while (n != start_);
    return true;
  }

  // Joins the hole whose rightmost corner is `m` (a ring of `size` nodes)
  // to the outer list through the nearest corner it can see to its right.
  void bridge(std::size_t m, std::size_t size) {
    const Node hole = nodes_[m];
    std::vector<std::pair<double, std::size_t>> candidates;
    std::size_t n = start_;
    do {
      const Node& p = nodes_[n];
      if (p.x > hole.x) {
        double dx = p.x - hole.x, dy = p.y - hole.y;
        candidates.push_back({dx * dx + dy * dy, n});
      }
      n = p.next;
    } while (n != start_);
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [distance, p] : candidates) {
      if (!locallyInside(p, hole) || !clearOf(hole, nodes_[p])) continue;
      // p -> m -> ...hole... -> m' -> p' -> what followed p.
      std::size_t m2 = nodes_.size(), p2 = m2 + 1;
      nodes_.push_back(nodes_[m]);
      nodes_.push_back(nodes_[p]);
      std::size_t afterP = nodes_[p].next, beforeM = nodes_[m].prev;
      nodes_[p].next = m;
      nodes_[m].prev = p;
      nodes_[beforeM].next = m2;
      nodes_[m2].prev = beforeM;
      nodes_[m2].next = p2;
      nodes_[p2].prev = m2;
      nodes_[p2].next = afterP;
      nodes_[afterP].prev = p2;
      count_ += size + 2;
      return;
    }
    throw std::logic_error("triangulatePolygon: a hole sees no corner of the outer boundary");
  }

  bool isEar(std::size_t e) const {
    const Node& v = nodes_[e];
    const Node& a = nodes_[v.prev];
    const Node& c = nodes_[v.next];
    if (!turnsLeft(a, v, c)) return false;
    for (std::size_t n = c.next; n != v.prev; n = nodes_[n].next) {
      const Node& p = nodes_[n];
      // Copies of the triangle's own corners come from bridges.
      if (samePlace(p, a) || samePlace(p, v) || samePlace(p, c)) continue;
      if (inClosedTriangle(a, v, c, p)) return false;
    }
    if (bridged_) {
      // A side through a bridged corner may cross the new diagonal without
      // a corner inside the triangle.
      for (std::size_t n = c.next; n != v.prev; n = nodes_[n].next) {
        const Node& p = nodes_[n];
        if (crossProperly(a, c, p, nodes_[p.next])) return false;
      }
    }
    return true;
  }

  std::vector<Node> nodes_;
  std::size_t start_ = 0;
  std::size_t count_ = 0;
  bool bridged_ = false;
};

}  // namespace

std::vector<std::array<std::uint32_t, 3>> triangulatePolygon(
    const std::vector<std::vector<Point2>>& rings) {
  if (rings.empty()) return {};
  return Triangulator(rings).run();
}

}  // namespace glyphray
