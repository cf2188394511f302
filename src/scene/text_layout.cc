#include "scene/text_layout.h"

#include <algorithm>
#include <cstdio>

#include "base/tool_error.h"

namespace glyphray {
namespace {

const char* charsetName(Charset charset) {
  return charset == Charset::kCp437 ? "cp437" : "latin1";
}

// The next scalar value of `text` from `at`, strict UTF-8 (no overlong
// forms, no surrogates); false when the bytes there are not UTF-8.
bool decodeUtf8(std::string_view text, std::size_t& at, char32_t& out) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char first = byte(at);
  int length = first < 0x80         ? 1
               : (first >> 5) == 6  ? 2
               : (first >> 4) == 14 ? 3
               : (first >> 3) == 30 ? 4
                                    : 0;
  if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) return false;
  char32_t value = length == 1 ? first : static_cast<char32_t>(first & (0x7F >> length));
  for (int i = 1; i < length; ++i) {
    unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  at += static_cast<std::size_t>(length);
  out = value;
  return true;
}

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
    char32_t character = 0;
    if (!decodeUtf8(text, at, character)) {
      throw ToolError("TEXT: not UTF-8 at byte " + std::to_string(start + 1));
    }
    if (character == '\n') {
      ++row;
      column = 0;
      continue;
    }
    std::optional<std::uint8_t> code = codeOf(charset, character);
    if (!code) {
      Charset other = charset == Charset::kCp437 ? Charset::kLatin1 : Charset::kCp437;
      std::string hint = codeOf(other, character)
                             ? std::string(" (it has one in ") + charsetName(other) + ")"
                             : "";
      throw ToolError("TEXT: the character " + describeCharacter(character) + " has no code in " +
                      charsetName(charset) + hint);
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
