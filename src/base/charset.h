// The character sets in which a font code stands for a character: which
// Unicode character each of the 256 codes of a .fnt font shows, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace glyphray {

enum class Charset {
  // The DOS screen set: ASCII in 0x20-0x7E, the screen symbols (smileys,
  // card suits, arrows) in 0x01-0x1F and the house at 0x7F, accented
  // letters, box drawing and Greek above 0x7F.
  kCp437,
  // ISO 8859-1: code c is the character U+00cc.
  kLatin1,
};

// The charset named `name` ("cp437" or "latin1", any letter case).
std::optional<Charset> parseCharset(std::string_view name);

// The name of `charset` in messages and options: "cp437" or "latin1".
std::string_view charsetName(Charset charset);

// The Unicode scalar value that `code` stands for. Code 0 stands for no
// character in either set and gives 0.
char32_t unicodeOf(Charset charset, std::uint8_t code);

// The code that stands for `character`, if the set has one. Nothing stands
// for U+0000.
std::optional<std::uint8_t> codeOf(Charset charset, char32_t character);

}  // namespace glyphray
