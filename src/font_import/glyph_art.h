// --show: characters of a made font drawn with '#' on the terminal, so that
// a user sees what the .fnt holds without rendering a scene.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "font_import/glyph_table.h"

namespace glyphray {

// The codes that stand for the characters of `text` (UTF-8) in `charset`,
// one list per line of the text (a line feed starts the next). Throws
// ToolError "--show: ..." for ill-formed UTF-8 or a character the charset
// has no code for.
std::vector<std::vector<std::uint8_t>> codesOfText(std::string_view text, Charset charset);

// Each line of codes as the cell's rows, glyphs side by side: '#' for a lit
// pixel, a blank for an unlit one, trailing blanks left off, each row ended
// by '\n'.
std::string glyphArt(const GlyphTable& table, const std::vector<std::vector<std::uint8_t>>& lines);

}  // namespace glyphray
