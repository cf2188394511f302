// A lit pixel as the conversion sees it: the primitive it becomes, and its
// coordinates in halves, in which every corner of its cell is whole.
#pragma once

#include <cstdint>

namespace glyphray {

// The primitive chosen for every lit pixel, fixed for the run.
enum class PixelMode : std::int16_t {
  kSpheres = 0,
  kSquares = 1,
  kDots = 2,
  kBoxes = 3,
};

// A pixel coordinate in halves, as LineWriter takes values: the cell of
// pixel x runs from inHalves(x) - 1 to inHalves(x) + 1.
inline std::int32_t inHalves(std::int16_t v) {
  return 2 * std::int32_t{v};
}

// The unit cell around pixel (x, y), its edges in halves.
struct Cell {
  std::int32_t left;
  std::int32_t right;
  std::int32_t bottom;
  std::int32_t top;
};

inline Cell cellOf(std::int16_t x, std::int16_t y) {
  return {inHalves(x) - 1, inHalves(x) + 1, inHalves(y) - 1, inHalves(y) + 1};
}

}  // namespace glyphray
