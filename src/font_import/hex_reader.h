// GNU Unifont's .hex fonts: one glyph a line,
//
//   CODE:BITMAP
//
// CODE the code point in 4 to 6 hexadecimal digits, BITMAP the glyph's 16
// rows, top row first, in 32 hexadecimal digits (8 pixels wide, 2 digits a
// row) or 64 (16 pixels wide, 4 digits a row); the leftmost pixel is the
// high bit of a row's first digit. Empty lines and lines starting with '#'
// are skipped; a line may end in CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glyphray {

inline constexpr unsigned kHexGlyphHeight = 16;

struct HexGlyph {
  char32_t character = 0;
  std::uint8_t width = 0;  // 8 or 16
  // 16 rows of two bytes; an 8-wide glyph uses the first byte of each.
  std::array<std::uint8_t, 2 * kHexGlyphHeight> rows{};

  bool pixel(unsigned x, unsigned y) const {
    return (rows[2 * y + x / 8] & (0x80u >> (x % 8))) != 0;
  }
};

struct HexFont {
  std::vector<HexGlyph> glyphs;  // ordered by character, each once

  // The glyph of `character`, or nullptr when the font has none.
  const HexGlyph* find(char32_t character) const;
};

// Whether `bytes` look like a .hex font: the first line that is neither
// empty nor a comment starts with hexadecimal digits and a colon.
bool isHex(std::string_view bytes);

// Reads the .hex font `bytes`. Throws ToolError "NAME:LINE: ..." for a line
// that breaks the format (a bad code point, a bitmap of another length or
// with a character that is not a hexadecimal digit, a code point given
// twice), and "NAME: ..." for a file without a glyph.
HexFont readHex(std::string_view bytes, const std::string& name);

}  // namespace glyphray
