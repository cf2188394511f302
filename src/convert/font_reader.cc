/*
 * Serves the header and the glyph rows from one block buffer. Both go through take(), which copies
 * what the block holds and calls refill() when it is used up. The read position is shared, so
 * readHeader() has to come first and the rows must be taken in file order.
 */
#include "convert/font_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/failure_locations.h"

namespace glyphray {

FontHeader FontReader::readHeader() {
  std::uint8_t raw[7];
  take(raw, sizeof raw);
  FontHeader header;
  // Bytes 0x34 0x12 give 52 + 256 * 18 = 4660.
  header.fileSize = raw[0] + 256 * raw[1];
  header.charCount = raw[2] == 0 ? std::int16_t{256} : std::int16_t{raw[2]};
  header.firstCode = raw[3];
  header.xSize = raw[4];
  header.ySize = raw[5];
  header.bytesPerChar = raw[6];
  return header;
}

std::int16_t FontReader::rowLength(const FontHeader& header) {
  if (header.ySize == 0) raiseFailure(FailureCode::kDivisionByZero, location::kRowLength);
  const double quotient = static_cast<double>(header.bytesPerChar) / header.ySize;
  const double below = std::floor(quotient);
  const double fraction = quotient - below;
  double rounded = below;
  // 1.5 goes up to 2 because 1 is odd; 2.5 stays at 2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
  return static_cast<std::int16_t>(rounded);
}

void FontReader::readRow(std::span<std::uint8_t> row) {
  take(row.data(), row.size());
}

void FontReader::take(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    // Buffered bytes go out before the end is considered: a five-byte file gives the header five
    // real bytes, then two zeros.
    if (blockUsed_ == blockSize_) {
      if (atEnd_) {
        std::memset(out, 0, count);
        return;
      }
      refill();
      continue;
    }
    const std::size_t n = std::min(count, blockSize_ - blockUsed_);
    std::memcpy(out, block_.data() + blockUsed_, n);
    blockUsed_ += n;
    out += n;
    count -= n;
  }
}

// Overwrites the block from its start, so it may run only when every buffered byte has been handed
// out.
void FontReader::refill() {
  blockUsed_ = 0;
  blockSize_ = 0;
  // A regular file may hand over less than asked before its end; only a
  // read of nothing marks the end.
  while (blockSize_ < block_.size()) {
    const IoResult result =
        files_.read(file_, block_.data() + blockSize_, block_.size() - blockSize_);
    if (!result.ok()) raiseFailure(*result.failure, location::kReadFont);
    if (result.count == 0) {
      atEnd_ = true;
      break;
    }
    blockSize_ += result.count;
  }
}

}  // namespace glyphray
