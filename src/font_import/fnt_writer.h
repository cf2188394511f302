// The .fnt file of a glyph table: the seven-byte header glyphray reads, then
// the 256 glyphs, code 0 first.
#pragma once

#include <string>

#include "font_import/glyph_table.h"

namespace glyphray {

// Header: size (the file's length modulo 65536, low byte first), count 0
// (meaning 256), first code 0, X-size, Y-size, bytes per character.
std::string fntBytes(const GlyphTable& table);

}  // namespace glyphray
