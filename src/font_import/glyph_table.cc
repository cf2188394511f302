/*
 * Stores the glyphs of all 256 codes in one zeroed block and checks a cell against the header
 * limits before such a block is made. pixel and light both reach their byte through glyph, so one
 * layout serves reading and writing.
 */
#include "font_import/glyph_table.h"

namespace glyphray {

std::optional<std::string> cellLimitProblem(std::uint64_t width, std::uint64_t height) {
  if (width > kMaxCellSide) {
    return "X-size " + std::to_string(width) + " is over the .fnt limit of " +
           std::to_string(kMaxCellSide);
  }
  if (height > kMaxCellSide) {
    return "Y-size " + std::to_string(height) + " is over the .fnt limit of " +
           std::to_string(kMaxCellSide);
  }
  // Sides within the limit can still fail here: 16x128 needs 128 * 2 = 256 bytes. Both sides are
  // at most 255 by now, so the product cannot wrap.
  const std::uint64_t bytes = height * rowBytesFor(width);
  if (bytes > kMaxBytesPerChar) {
    return std::to_string(bytes) + " bytes per character is over the .fnt limit of " +
           std::to_string(kMaxBytesPerChar);
  }
  return std::nullopt;
}

GlyphTable::GlyphTable(unsigned width, unsigned height)
    : width_(width),
      height_(height),
      rowBytes_(static_cast<unsigned>(rowBytesFor(width))),
      bytes_(static_cast<std::size_t>(kCodes) * height * rowBytes_, 0) {}

std::span<std::uint8_t> GlyphTable::glyph(std::uint8_t code) {
  return std::span<std::uint8_t>(bytes_).subspan(std::size_t{code} * bytesPerChar(),
                                                 bytesPerChar());
}

std::span<const std::uint8_t> GlyphTable::glyph(std::uint8_t code) const {
  return std::span<const std::uint8_t>(bytes_).subspan(std::size_t{code} * bytesPerChar(),
                                                       bytesPerChar());
}

bool GlyphTable::pixel(std::uint8_t code, unsigned x, unsigned y) const {
  // In a 16-wide cell, column 10 of row 3 is byte 3 * 2 + 1 = 7, mask 0x80 >> 2 = 0x20.
  const std::uint8_t byte = glyph(code)[std::size_t{y} * rowBytes_ + x / 8];
  return (byte & (0x80u >> (x % 8))) != 0;
}

void GlyphTable::light(std::uint8_t code, unsigned x, unsigned y) {
  std::uint8_t& byte = glyph(code)[std::size_t{y} * rowBytes_ + x / 8];
  byte = static_cast<std::uint8_t>(byte | (0x80u >> (x % 8)));
}

}  // namespace glyphray
