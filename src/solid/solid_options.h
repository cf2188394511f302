// How a text becomes a printable solid: which way it stands, how far the
// letters rise, and the plate under them. Millimetres everywhere.
#pragma once

#include <optional>
#include <string>

namespace glyphray {

struct SolidOptions {
  // False: lying flat, read from above (+Z). True: standing, the letters
  // facing -Y and +Z up. Either way the lowest point is at Z = 0 and the
  // lower left corner of the footprint's bounding box (plate included) at
  // X = Y = 0.
  bool upright = false;
  // How far the letters rise (or, engraved, how deep they are cut);
  // 0 means one pixel.
  double depthMm = 0;
  // Thickness of the back plate under the letters; 0: no plate.
  double plateMm = 0;
  // How far the plate reaches past the letters' lit bounding box on every
  // side, and the plate left around the hole. Must be positive with a plate.
  double marginMm = 2;
  // Diameter of the round through-hole in a tab at the plate's left end;
  // 0: no hole. Needs a plate.
  double holeMm = 0;
  // Letters cut depth into the plate's top instead of rising from it.
  // Needs a plate thicker than the depth.
  bool engrave = false;
  // With a plate, the text and the plate each a closed solid of its own
  // (for formats that keep them as separate objects, each in its colour)
  // rather than closing up only together. Raised letters then have
  // bottoms, standing on the plate's whole top; engraved ones are the
  // inlay that fills the plate's cuts, flush with its top. Either way the
  // two touch without overlapping, and the placement is the same. Without
  // a plate it changes nothing.
  bool separateParts = false;
};

// The letters' depth in millimetres once the default is resolved.
double depthOf(const SolidOptions& options, double pixelMm);

// Why `options` cannot be built for pixels of `pixelMm` millimetres, as a
// sentence for the user (e.g. "an engraved text needs a plate"); nothing
// when they can.
std::optional<std::string> problemWith(const SolidOptions& options, double pixelMm);

}  // namespace glyphray
