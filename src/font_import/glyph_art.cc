/*
 * Turns text into charset codes, and codes into rows of '#' and blanks. What codesOfText gives is
 * what glyphArt takes, and its list starts with one empty line, so an empty text still draws one
 * cell height of empty rows.
 */
#include "font_import/glyph_art.h"

#include <cstdio>

#include "base/tool_error.h"
#include "base/utf8.h"

namespace glyphray {

std::vector<std::vector<std::uint8_t>> codesOfText(std::string_view text, Charset charset) {
  std::vector<std::vector<std::uint8_t>> lines(1);
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> character = decodeUtf8(text, at);
    if (!character) throw ToolError("--show: the text is not valid UTF-8");
    if (*character == U'\n') {
      lines.emplace_back();
      continue;
    }
    const std::optional<std::uint8_t> code = codeOf(charset, *character);
    if (!code) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*character));
      throw ToolError(std::string("--show: ") + name + " has no code in " +
                      std::string(charsetName(charset)));
    }
    lines.back().push_back(*code);
  }
  return lines;
}

std::string glyphArt(const GlyphTable& table, const std::vector<std::vector<std::uint8_t>>& lines) {
  std::string art;
  for (const std::vector<std::uint8_t>& codes : lines) {
    for (unsigned y = 0; y < table.height(); ++y) {
      std::string row;
      for (std::uint8_t code : codes) {
        for (unsigned x = 0; x < table.width(); ++x) row += table.pixel(code, x, y) ? '#' : ' ';
      }
      // In a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
      // is erased.
      row.erase(row.find_last_not_of(' ') + 1);
      art += row + '\n';
    }
  }
  return art;
}

}  // namespace glyphray
