// What an import made of a font: the .fnt glyphs and what the summary line
// tells the user about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font_import/glyph_table.h"

namespace glyphray {

struct ImportedFont {
  GlyphTable table{0, 0};
  // What was read, for the summary: e.g. "PSF2 font, 512 glyphs 8x16,
  // Unicode table" or "TrueType font DejaVu Sans, 16 px".
  std::string source;
  // False when the font had no Unicode map and code c took glyph c.
  bool unicodeMapped = true;
  // Codes 1 to 255 the font had no glyph for (left blank); code 0 is
  // always blank and not listed.
  std::vector<std::uint8_t> missingCodes;
  // Lit pixels that fell outside the cell and were cut off.
  std::uint64_t cutPixels = 0;
};

}  // namespace glyphray
