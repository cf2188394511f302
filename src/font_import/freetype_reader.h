// Every font format but PSF and .hex goes through FreeType: BDF, PCF,
// Windows .fon and .fnt, TrueType, OpenType (.otb bitmap-only ones too) and
// the rest of what it reads.
//
// Mapping: a character takes the glyph the font's Unicode charmap gives it;
// a font without a Unicode charmap gives it the glyph its own charmap puts
// at the character's code in the charset. Never the missing-glyph box.
//
// Size: an outline font is set to the pixel size given; a bitmap font takes
// the strike whose pixel height is the size (or, failing that, whose
// nominal size is), its first strike when no size is given.
//
// Glyphs are rendered monochrome with the default hinting. Metrics, in
// whole pixels: ascender the size's ascender rounded up, descender its
// descender rounded down (both FreeType's strike metrics for bitmap fonts),
// advance FreeType's advance rounded.
#pragma once

#include <memory>
#include <string>

#include "font_import/unicode_font_base.h"

namespace glyphray {

// Opens the font `bytes` (no gzip layer; kept by the font) through FreeType.
// Throws ToolError "NAME: ..." when the file is not a font ("not a font
// (format not recognised)"), is shorter than its header says ("... cut
// short: ..."), FreeType cannot open it or its glyphs render blank
// ("damaged ... (FreeType error: ...)"), an outline font has no size given,
// no strike has the size, or the size's ascender and descender give no
// height.
std::unique_ptr<UnicodeFontBase> openWithFreetype(std::string bytes, const std::string& name,
                                                  const UnicodeFontOptions& options);

}  // namespace glyphray
