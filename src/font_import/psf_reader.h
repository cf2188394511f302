// PC Screen Fonts, the Linux console's font files, in both versions:
//
//   PSF1  36 04, mode, height; 256 glyphs (512 with mode bit 0x01) of
//         `height` one-byte rows, 8 pixels wide. Mode bit 0x02 (or 0x04):
//         a Unicode table follows, per glyph 16-bit little-endian values
//         ended by FFFF; values after FFFE form sequences.
//   PSF2  72 B5 4A 86, then 32-bit little-endian version (0), header size,
//         flags, glyph count, bytes per glyph, height, width; glyphs at the
//         header size, rows of ceil(width / 8) bytes. Flag 0x01: a Unicode
//         table follows, per glyph UTF-8 ended by FF; bytes after FE form
//         sequences.
//
// A glyph's rows are already .fnt rows: top row first, bit 7 leftmost.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace glyphray {

struct PsfFont {
  int version = 0;  // 1 or 2
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t glyphCount = 0;
  std::uint32_t bytesPerGlyph = 0;   // height * ceil(width / 8)
  std::vector<std::uint8_t> glyphs;  // glyphCount * bytesPerGlyph bytes
  bool hasUnicodeTable = false;
  // Each character of the table (sequences left out) and the
  // lowest-numbered glyph that lists it.
  std::map<char32_t, std::uint32_t> glyphOf;
};

// Whether `bytes` start with the magic of PSF1 or PSF2.
bool isPsf(std::string_view bytes);

// Reads the PSF font `bytes` (no gzip layer). Throws ToolError "NAME: ..."
// for a font that is truncated (glyphs or table cut short), corrupt (empty
// glyphs or cell, a glyph size that disagrees with the cell, a table entry
// that is not UTF-8) or of an unknown PSF2 version. The cell is not checked
// against the .fnt limits here, but a font whose glyphs the file cannot
// hold is refused before anything the size of them is allocated.
PsfFont readPsf(std::string_view bytes, const std::string& name);

}  // namespace glyphray
