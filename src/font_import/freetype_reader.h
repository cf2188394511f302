// Every font format but PSF goes through FreeType: BDF, PCF, Windows .fon
// and .fnt, TrueType, OpenType and the rest of what it reads.
//
// Mapping: code c takes the glyph the font's Unicode charmap gives the
// character c stands for in the charset; a font without a Unicode charmap
// gives code c the glyph its own charmap puts at c. Code 0, and every code
// without a glyph, stays blank (never the font's missing-glyph box).
//
// Cell: a bitmap font's strike, an outline font's pixel size. Height = the
// size's ascender minus descender in whole pixels, the baseline `ascender`
// rows below the top; width = the widest advance among the glyphs taken.
// Glyphs are rendered monochrome with the default hinting and placed at
// column bitmap_left, row ascender - bitmap_top; lit pixels outside the cell
// are cut off and counted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/charset.h"
#include "font_import/imported_font.h"

namespace glyphray {

// Imports the font `bytes` (no gzip layer). `size`: the pixel size of an
// outline font (required), or the strike of a bitmap font (its pixel height;
// without it the font's first strike). Throws ToolError "NAME: ..." when
// FreeType does not know the format or cannot read the font, an outline font
// has no size given, no strike has the size, no code has a glyph, or the
// cell passes the .fnt limits (naming the limit and, for outline fonts, the
// largest size that fits).
ImportedFont readWithFreetype(std::string_view bytes, const std::string& name, Charset charset,
                              std::optional<unsigned> size);

}  // namespace glyphray
