/*
 * Walks the text once: ASCII is settled byte by byte, and decodeUtf8 decides whether bytes from
 * 0x80 up are copied as a whole sequence or escaped.
 */
#include "base/display_text.h"

#include "base/utf8.h"

namespace glyphray {
namespace {

void appendEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

std::string escapeForDisplay(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      if (keepLineBreaks && (byte == '\n' || byte == '\r' || byte == '\t')) {
        out += static_cast<char>(byte);
      } else {
        appendEscape(out, byte);
      }
      ++at;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
    } else {
      const std::size_t start = at;
      const std::optional<char32_t> character = decodeUtf8(text, at);
      if (!character) {
        appendEscape(out, byte);  // one byte of ill-formed UTF-8; go on after it
        // A failed decode leaves `at` unmoved, so the loop needs this step to end. Bytes after the
        // bad one are judged afresh: E2 41 gives "\xe2A".
        at = start + 1;
      } else if (*character <= 0x9F) {
        // Only two-byte sequences get here, overlong forms being refused: U+009B, bytes C2 9B,
        // becomes "\xc2\x9b".
        for (std::size_t i = start; i < at; ++i) {
          appendEscape(out, static_cast<unsigned char>(text[i]));
        }
      } else {
        out.append(text.substr(start, at - start));
      }
    }
  }
  return out;
}

}  // namespace glyphray
