// The 256 glyphs of a .fnt font being made: one cell size for all, codes 0
// to 255, each glyph Y-size rows of ceil(X-size / 8) bytes, top row first,
// bit 7 of a row's first byte its leftmost pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace glyphray {

// The largest X-size, Y-size and bytes per character a .fnt header holds.
inline constexpr unsigned kMaxCellSide = 255;
inline constexpr unsigned kMaxBytesPerChar = 255;

// Bytes per row of a cell `width` pixels wide.
constexpr std::uint64_t rowBytesFor(std::uint64_t width) {
  return (width + 7) / 8;
}

// Why a cell of `width` x `height` pixels does not fit a .fnt header, e.g.
// "X-size 300 is over the .fnt limit of 255"; nothing when it fits. Sides of
// 0 fit (callers refuse empty cells themselves).
std::optional<std::string> cellLimitProblem(std::uint64_t width, std::uint64_t height);

class GlyphTable {
 public:
  static constexpr int kCodes = 256;

  // All glyphs blank. The cell must fit (cellLimitProblem gives nothing).
  GlyphTable(unsigned width, unsigned height);

  unsigned width() const { return width_; }
  unsigned height() const { return height_; }
  unsigned bytesPerChar() const { return height_ * rowBytes_; }

  // The bytes of the glyph at `code`, bytesPerChar() of them.
  std::span<std::uint8_t> glyph(std::uint8_t code);
  std::span<const std::uint8_t> glyph(std::uint8_t code) const;

  bool pixel(std::uint8_t code, unsigned x, unsigned y) const;
  // Lights the pixel at column x, row y (both inside the cell).
  void light(std::uint8_t code, unsigned x, unsigned y);

  // Every glyph, code 0 first: the .fnt glyph area.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  unsigned width_;
  unsigned height_;
  unsigned rowBytes_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace glyphray
