/*
 * Lays out the header one byte per field, then copies the glyph bytes unchanged.
 */
#include "font_import/fnt_writer.h"

namespace glyphray {

std::string fntBytes(const GlyphTable& table) {
  constexpr std::size_t kHeaderSize = 7;
  const std::size_t length = kHeaderSize + table.bytes().size();
  std::string bytes;
  bytes.reserve(length);
  // With 4096 glyph bytes the length is 4103, or 0x1007, stored as 07 then 10; higher bits are
  // dropped.
  for (std::size_t value : {length & 0xFFu, (length >> 8) & 0xFFu, std::size_t{0}, std::size_t{0},
                            std::size_t{table.width()}, std::size_t{table.height()},
                            std::size_t{table.bytesPerChar()}}) {
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(value)));
  }
  bytes.append(reinterpret_cast<const char*>(table.bytes().data()), table.bytes().size());
  return bytes;
}

}  // namespace glyphray
