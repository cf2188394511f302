/*
 * Turns UTF-8 text into charset codes with grid positions in one pass, throwing at the first
 * sequence or character it cannot take.
 */
#include "scene/text_layout.h"

#include <algorithm>
#include <cstdio>

#include "base/tool_error.h"
#include "base/utf8.h"
#include "text_model/text_lines.h"

namespace glyphray {
TextLayout layOutText(std::string_view text, Charset charset) {
  TextLayout layout;
  int column = 0;
  int row = 0;
  for (std::size_t at = 0; at < text.size();) {
    // decodeUtf8 moves `at` on, the loop's only step, so the start is kept for the message, which
    // counts bytes from 1.
    std::size_t start = at;
    const std::optional<char32_t> decoded = decodeUtf8(text, at);
    if (!decoded) throw ToolError("TEXT: not UTF-8 at byte " + std::to_string(start + 1));
    const char32_t character = *decoded;
    if (character == '\n') {
      // A newline gets no entry, yet blank lines between characters count: "a\n\nb" puts b in row
      // 2, making 3 rows.
      ++row;
      column = 0;
      continue;
    }
    std::optional<std::uint8_t> code = codeOf(charset, character);
    if (!code) {
      Charset other = charset == Charset::kCp437 ? Charset::kLatin1 : Charset::kCp437;
      std::string hint =
          codeOf(other, character)
              ? std::string(" (it has one in ").append(charsetName(other)).append(")")
              : "";
      throw ToolError("TEXT: the character " + describeCharacter(character) + " has no code in " +
                      std::string(charsetName(charset)) + hint);
    }
    layout.characters.push_back({character, *code, column, row});
    layout.codes.set(*code);
    ++column;
    layout.columns = std::max(layout.columns, column);
  }
  // Text of newlines alone also ends here, so back() below has an element to read.
  if (layout.characters.empty()) throw ToolError("TEXT: no character to show");
  // Newlines after the last character add no line to show.
  layout.rows = layout.characters.back().row + 1;
  return layout;
}

}  // namespace glyphray
