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

namespace glyphray {

// The most a font file may hold, compressed or not: far above any real
// bitmap or outline font, well below what a machine can afford.
inline constexpr std::size_t kMaxFontBytes = std::size_t{128} << 20;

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
// messages). PSF: code c takes the lowest-numbered glyph whose Unicode entry
// lists the character c stands for, or glyph c when the font has no table;
// rows are copied as they are. Other formats: see freetype_reader.h. Throws
// ToolError "NAME: cause" for input that is not a font, truncated, corrupt,
// too large, or whose cell passes the .fnt limits.
ImportedFont importFont(std::string_view bytes, const std::string& name,
                        const ImportOptions& options);

// The one line a successful run prints, without its line end: what was
// read, where it went, the cell and the codes left blank, e.g.
// "font.psf.gz: PSF2 font, 512 glyphs 8x16, Unicode table -> out.fnt: 256
// codes (cp437), cell 8x16, 16 bytes/char; no glyph (blank): 0x7F, 0xA0".
std::string summaryLine(const ImportedFont& font, const std::string& input,
                        const std::string& output, Charset charset);

}  // namespace glyphray
