#include "scene/text_layout.h"

#include <algorithm>
#include <cstdio>

#include "base/tool_error.h"
#include "base/utf8.h"

namespace glyphray {
namespace {

std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

std::string describeCharacter(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  // Control characters and invisible ones are named by their number only.
  if (character == ' ') return std::string("the blank (") + code + ")";
  bool shownAsItself =
      character >= 0x21 && character != 0x7F && !(character >= 0x80 && character < 0xA0);
  if (!shownAsItself) return code;
  return "'" + utf8Of(character) + "' (" + code + ")";
}

TextLayout layOutText(std::string_view text, Charset charset) {
  TextLayout layout;
  int column = 0;
  int row = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    const std::optional<char32_t> decoded = decodeUtf8(text, at);
    if (!decoded) throw ToolError("TEXT: not UTF-8 at byte " + std::to_string(start + 1));
    const char32_t character = *decoded;
    if (character == '\n') {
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
  if (layout.characters.empty()) throw ToolError("TEXT: no character to show");
  // Newlines after the last character add no line to show.
  layout.rows = layout.characters.back().row + 1;
  return layout;
}

}  // namespace glyphray
