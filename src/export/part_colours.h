// The colours of the model's parts, for the formats that carry colour.
#pragma once

#include <cstdint>
#include <string>

#include "base/hex_digits.h"
#include "solid/mesh_piece.h"

namespace glyphray {

// A colour as sRGB components, 0 to 255.
struct Srgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const Srgb&, const Srgb&) = default;
};

// "#RRGGBB", upper-case hexadecimal: the form SVG's fill and 3MF's
// displaycolor both take.
inline std::string hexColour(Srgb colour) {
  std::string text = "#";
  for (std::uint8_t component : {colour.red, colour.green, colour.blue}) {
    text += kHexDigits[component >> 4];
    text += kHexDigits[component & 0xF];
  }
  return text;
}

struct PartColours {
  Srgb text = {255, 0, 0};  // the red of glyphray's scenes
  Srgb plate = {128, 128, 128};

  Srgb of(Part part) const { return part == Part::kText ? text : plate; }
};

}  // namespace glyphray
