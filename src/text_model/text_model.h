// The text laid out in pixels, as every picture, scene and mesh writer sees
// it, whichever way it came in (a scene file or a font): each glyph the text
// uses, once, and where each character puts one.
//
// Coordinates are in pixels of the font, x to the right and y up; the first
// line's baseline is y = 0 and later lines lie below it. Pixel (column,
// row) of glyph g placed at pen position (x, y) covers the unit square whose
// lower left corner is (x + g.left + column, y + g.top - 1 - row). One pixel
// is `pixelMm` millimetres.
#pragma once

#include <cstdint>
#include <vector>

namespace glyphray {

// What each lit pixel becomes, glyphray's -0 to -3.
enum class PixelMode : std::uint8_t { kSpheres = 0, kSquares = 1, kDots = 2, kBoxes = 3 };

struct GlyphPixels {
  int width = 0;
  int height = 0;
  int left = 0;                   // columns from the pen position to column 0
  int top = 0;                    // rows from the baseline up to the upper edge of row 0
  int advance = 0;                // pixels to the next character's pen position
  std::vector<std::uint8_t> lit;  // width * height, row 0 (the top) first; 1 lit

  bool at(int column, int row) const {
    return lit[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(column)] != 0;
  }
};

struct Placement {
  std::uint32_t glyph = 0;  // index into TextModel::glyphs
  long x = 0;               // pen position
  long y = 0;               // baseline of the character's line
  char32_t character = 0;
  int line = 0;  // 0 for the first line
};

// A box of whole pixels: the unit squares with lower left corners from
// (x0, y0) to (x1 - 1, y1 - 1). Empty when x0 >= x1.
struct PixelBox {
  long x0 = 0;
  long y0 = 0;
  long x1 = 0;
  long y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct TextModel {
  PixelMode mode = PixelMode::kBoxes;
  double pixelMm = 1;  // millimetres per pixel
  int lineHeight = 0;  // pixels from one line's top to the next one's
  int ascender = 0;    // pixels from a line's top to its baseline
  int lines = 0;
  // Dot mode: whether each dot is scaled before it is moved (as glyphray
  // writes it) or moved and then scaled with its move (an older form of
  // the line, which puts the dot at half its coordinates).
  bool dotsScaledFirst = true;
  std::vector<GlyphPixels> glyphs;    // every glyph the text uses, once
  std::vector<Placement> placements;  // in text order; blanks included

  // The box of every lit pixel of every placement (empty when none is lit).
  PixelBox litBox() const;
};

}  // namespace glyphray
