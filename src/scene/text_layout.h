// Where each character of the text goes: TEXT (UTF-8) becomes font codes
// through a charset, laid out left to right, a newline starting a new line
// below.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "text_model/text_lines.h"

namespace glyphray {

struct PlacedCharacter {
  char32_t character = 0;
  std::uint8_t code = 0;
  int column = 0;  // 0 for the first character of its line
  int row = 0;     // 0 for the first line
};

struct TextLayout {
  std::vector<PlacedCharacter> characters;
  int columns = 0;         // the longest line's characters
  int rows = 0;            // lines
  std::bitset<256> codes;  // the codes used
};

// Lays out `text`. Throws ToolError ("TEXT: ...") for text that is not
// UTF-8, that holds a character `charset` has no code for, or that has no
// character at all.
TextLayout layOutText(std::string_view text, Charset charset);


}  // namespace glyphray
