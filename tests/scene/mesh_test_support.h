// Checks of a triangle mesh made apart from the code that builds one: its
// closedness and orientation, and its volume.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace glyphray::scene_test {

using Corner = std::array<double, 3>;
using Triangle = std::array<Corner, 3>;

// How many directed edges have no partner running the other way: 0 for a
// closed surface whose triangles all face the same side, however many
// triangles share an edge.
inline long unmatchedEdges(const std::vector<Triangle>& triangles) {
  std::map<std::pair<Corner, Corner>, long> count;
  for (const Triangle& t : triangles) {
    for (std::size_t i = 0; i < 3; ++i) ++count[{t[i], t[(i + 1) % 3]}];
  }
  long unmatched = 0;
  for (const auto& [edge, n] : count) {
    auto back = count.find({edge.second, edge.first});
    long other = back == count.end() ? 0 : back->second;
    unmatched += std::abs(n - other);
  }
  return unmatched;
}

// The enclosed volume (divergence theorem), positive when the triangles
// wind counter-clockwise seen from outside.
inline double signedVolume(const std::vector<Triangle>& triangles) {
  double sum = 0;
  for (const Triangle& t : triangles) {
    const Corner& a = t[0];
    const Corner& b = t[1];
    const Corner& c = t[2];
    sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return sum / 6;
}

}  // namespace glyphray::scene_test
