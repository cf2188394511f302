// The font file: the program's only input, read strictly front to back.
//
// Layout (all numbers unsigned bytes):
//
//   offset 0  2 bytes  size, low byte first: the length the file records;
//                      shown only, no read depends on it
//   offset 2  1 byte   character count; 0 stands for 256
//   offset 3  1 byte   first code
//   offset 4  1 byte   X-size, glyph width in pixels
//   offset 5  1 byte   Y-size, rows per glyph
//   offset 6  1 byte   bytes per character; sets the row length
//   offset 7  glyphs   per character Y-size rows, top row first; a row is
//                      row-length bytes, leftmost byte first, bit 7 the
//                      leftmost pixel
//
// The row length is bytes per character / Y-size rounded half to even, and
// each glyph consumes exactly Y-size x row length bytes, whatever bytes per
// character says: a font whose numbers disagree drifts off its glyph
// boundaries. Bytes beyond the end of the file read as zero, never as a
// failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/file_system.h"

namespace glyphray {

struct FontHeader {
  std::int32_t fileSize = 0;      // 0 to 65535
  std::int16_t charCount = 0;     // 1 to 256
  std::int16_t firstCode = 0;     // 0 to 255
  std::int16_t xSize = 0;         // 0 to 255
  std::int16_t ySize = 0;         // 0 to 255
  std::int16_t bytesPerChar = 0;  // 0 to 255
  friend bool operator==(const FontHeader&, const FontHeader&) = default;
};

class FontReader {
 public:
  // Reads `file`, open on `files`, from its current position on.
  FontReader(FileSystem& files, FileHandle file) : files_(files), file_(file) {}

  FontReader(const FontReader&) = delete;
  FontReader& operator=(const FontReader&) = delete;

  // Reads the seven header bytes. Raises the file system's failure when a
  // read is refused; a short file gives zeros for the missing bytes.
  FontHeader readHeader();

  // Bytes per character / Y-size rounded to the nearest integer, a half to
  // the even one: 12/8 gives 2, 20/8 gives 2, 4/8 gives 0. Y-size 0 raises
  // "Division by zero".
  static std::int16_t rowLength(const FontHeader& header);

  // Row-length zero bytes: the row above a glyph's top row.
  static std::vector<std::uint8_t> zeroRow(std::int16_t rowLength) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(rowLength), 0);
  }

  // Fills `row` with the next row.size() bytes of the file, zeros past its
  // end. Raises the file system's failure when a read is refused.
  void readRow(std::span<std::uint8_t> row);

 private:
  // The file is read ahead in blocks; it is never sought, so nothing read
  // ahead is ever wasted or stale.
  static constexpr std::size_t kReadAhead = 4096;

  void take(std::uint8_t* out, std::size_t count);
  void refill();

  FileSystem& files_;
  FileHandle file_;
  std::array<std::uint8_t, kReadAhead> block_{};
  std::size_t blockUsed_ = 0;  // bytes of block_ already handed out
  std::size_t blockSize_ = 0;  // bytes of block_ holding file content
  bool atEnd_ = false;
};

}  // namespace glyphray
