// One font file in, the 256 .fnt glyphs out: reads the file, removes a gzip
// layer, tells PSF from the formats FreeType reads by content (never by
// name), and fills the codes by the charset.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/charset.h"
#include "font_import/imported_font.h"
#include "font_import/unicode_font.h"

namespace glyphray {

struct ImportOptions {
  Charset charset = Charset::kCp437;
  // Outline fonts: the pixel size (required). Bitmap fonts: the strike's
  // pixel height. PSF fonts: must be their height if given.
  std::optional<unsigned> size;
};

// The whole file at `path`, read only. Throws ToolError "PATH: cause" when
// it cannot be read or is larger than kMaxFontBytes.
std::string readFontFile(const std::string& path);

// The .fnt glyphs of the font `bytes`, read from the file `name` (for
// messages), through openUnicodeFont: code c takes the glyph the font gives
// the character c stands for in the charset (a font without a Unicode map:
// its glyph at code c). PSF: the lowest-numbered glyph whose Unicode entry
// lists the character. Other formats: see freetype_reader.h and
// hex_reader.h.
//
// Cell: the font's ascender plus descender high, the baseline `ascender`
// rows below the top, as wide as the widest advance among the glyphs taken;
// a glyph's pixel (x, y) lands at column left + x, row ascender - top + y,
// and lit pixels outside the cell are cut off and counted.
//
// Throws ToolError "NAME: cause" for input that is not a font, cut short,
// damaged (a glyph that cannot be rendered), too large, without a glyph
// for any code, whose glyphs are all blank, or whose cell passes the .fnt
// limits (an outline font: naming the largest size that fits).
ImportedFont importFont(std::string_view bytes, const std::string& name,
                        const ImportOptions& options);

// The one line a successful run prints, without its line end: what was
// read, where it went, the cell and the codes left blank, e.g.
// "font.psf.gz: PSF2 font, 512 glyphs 8x16, Unicode table -> out.fnt: 256
// codes (cp437), cell 8x16, 16 bytes/char; no glyph (blank): 0x7F, 0xA0".
std::string summaryLine(const ImportedFont& font, const std::string& input,
                        const std::string& output, Charset charset);

}  // namespace glyphray
