/*
 * Resolves the default letter depth and checks a set of solid options, giving the first problem
 * found as a sentence for the user. Single values are checked before combinations, so the later
 * tests can count on finite, non-negative numbers.
 */
#include "solid/solid_options.h"

#include <cmath>

namespace glyphray {

double depthOf(const SolidOptions& options, double pixelMm) {
  return options.depthMm > 0 ? options.depthMm : pixelMm;
}

std::optional<std::string> problemWith(const SolidOptions& options, double pixelMm) {
  // NaN < 0 is false, so isfinite has to catch it.
  auto bad = [](double value) { return !std::isfinite(value) || value < 0; };
  if (!std::isfinite(pixelMm) || pixelMm <= 0) return "the pixel size must be positive";
  if (bad(options.depthMm)) return "the depth must be a positive number of millimetres";
  if (bad(options.plateMm)) return "the plate thickness must be 0 or more millimetres";
  if (bad(options.marginMm)) return "the plate margin must be a positive number of millimetres";
  if (bad(options.holeMm)) return "the hole diameter must be 0 or more millimetres";
  const bool plate = options.plateMm > 0;
  if (options.holeMm > 0 && !plate) return "a hole needs a plate (give a plate thickness)";
  if (options.engrave && !plate) return "an engraved text needs a plate (give a plate thickness)";
  // Letters flush with the plate's edge would share its walls.
  if (plate && options.marginMm <= 0) return "a plate needs a margin of more than 0 mm";
  // Compares the resolved depth: with depthMm 0 and pixels of 0.5 mm, a 0.5 mm plate is refused
  // and a 0.6 mm one passes.
  if (options.engrave && depthOf(options, pixelMm) >= options.plateMm) {
    return "engraved letters must be shallower than the plate is thick";
  }
  return std::nullopt;
}

}  // namespace glyphray
