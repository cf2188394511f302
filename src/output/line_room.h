// Room past the end: the one statement of a contract the hot paths share.
//
// The pixel lines are millions of short pieces. Copying each in whole
// fixed-size blocks, rather than to its exact length, saves a length-driven
// copy per piece, but writes past the piece's end. That is safe only where
// the writer owns that much room beyond the bytes it means, and every size
// below is tied to the others by the static_asserts at the end of this
// file, so that changing one without the others fails to compile.
//
// Who writes past the end, and into what room:
// - Literal text of a prepared template is copied as one first piece of
//   kLiteralPiece bytes and then blocks of kCopyBlock: the stored literal
//   text carries kLiteralPiece bytes of padding, and every receiver that
//   much room (the formatter's line buffer, the tabled room below).
// - The half-integral shortcut lays blanks and zeros in kNumberBlock blocks
//   that the following characters overwrite: a rendering needs
//   kMaxNumberText of room wherever it starts.
// - A tabled line copies its skeleton as kSkeletonRoom bytes and drops each
//   field in as a whole kEntryWord-byte word; a line filled from the tables
//   writes at most kMaxTabledRoom bytes.
// - A primitive line's ending is copied as kLineEndingRoom bytes.
// - A file channel offers kLineSpace bytes past its waiting text for a
//   line rendered in place, and holds that much behind its block.
//
// The one call that renders into a channel's room is LineWriter::writeLine
// (output/rendered_line.h); everything else writes through the channel's
// exact-length calls.
#pragma once

#include <cstddef>
#include <cstring>

namespace glyphray {

// Literal text copies: the first piece, the blocks after it.
inline constexpr std::size_t kLiteralPiece = 32;
inline constexpr std::size_t kCopyBlock = 16;

// The widest numeric field before its exponent and trailing sign.
inline constexpr std::size_t kMaxNumericFieldLength = 24;
// The longest rendering of a numeric field: marker, 28 characters for sign,
// dollar, digits and separators, the leading "0", the point, 23 fraction
// digits, five for the exponent and the trailing sign.
inline constexpr std::size_t kMaxNumberLength = 61;
// The shortcut's blocks of blanks and of zeros.
inline constexpr std::size_t kNumberBlock = 32;
// The room one rendering of a numeric field needs at its start.
inline constexpr std::size_t kMaxNumberText = 128;

// Rendering tables: a rendering of at most kMaxEntryText characters in a
// word of kEntryWord bytes (the last byte its length); a line of at most
// kMaxTabledFields fields whose skeleton, and the word of its last field,
// fit kSkeletonRoom.
inline constexpr std::size_t kEntryWord = 8;
inline constexpr std::size_t kMaxEntryText = kEntryWord - 1;
inline constexpr std::size_t kMaxTabledFields = 8;
inline constexpr std::size_t kSkeletonRoom = 96;
// What a tabled line may write: the skeleton's room, or laid out piece by
// piece, every literal text with its padding-sized last copy and every
// field's whole word.
inline constexpr std::size_t kMaxTabledRoom = 176;

// The fixed end of a primitive line, copied whole.
inline constexpr std::size_t kLineEndingRoom = 32;

// A file channel's block, and its room for a line rendered in place.
inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kLineSpace = 256;

// The formatter's line buffer: its text, and the room past it.
inline constexpr std::size_t kLineBufferSize = 512;

static_assert(kCopyBlock <= kLiteralPiece && kLiteralPiece % kCopyBlock == 0,
              "a literal copy reaches at most kLiteralPiece bytes past its end");
static_assert(kMaxNumericFieldLength <= kNumberBlock,
              "one block of blanks or zeros covers a field's widest run");
static_assert(1 + kMaxNumericFieldLength + 1 + kNumberBlock <= kMaxNumberText &&
                  kMaxNumberLength <= kMaxNumberText,
              "a rendering and the shortcut's last block fit its room");
static_assert(kMaxNumberText <= kLineBufferSize,
              "the line buffer can always make room for one rendering");
static_assert(kMaxEntryText < 256 && kEntryWord == 8, "a table entry is one 64-bit word");
// Laid out piece by piece, a line writes its literal text (at most the
// skeleton's length less one character per field), kLiteralPiece bytes
// past the last piece, and up to kMaxEntryText characters per field; the
// rest of a field's word lies where the next literal copy writes anyway.
static_assert(kSkeletonRoom <= kMaxTabledRoom &&
                  (kSkeletonRoom - kMaxEntryText - kMaxTabledFields) + kLiteralPiece +
                          kMaxTabledFields * kMaxEntryText <=
                      kMaxTabledRoom,
              "every line the tables serve stays within kMaxTabledRoom");
static_assert(kMaxTabledRoom + kLineEndingRoom <= kLineSpace,
              "a tabled line and its ending fit a channel's room");
static_assert(kLineSpace <= kBlockSize && kLineSpace % kCopyBlock == 0,
              "a channel moves a line's spill to the block's front in whole copy blocks");

// Copies the literal text `text` of `length` bytes to p in whole pieces
// and returns its end: the text must be readable, and p writable,
// kLiteralPiece bytes past the end.
inline char* copyLiteral(char* p, const char* text, std::size_t length) {
  std::memcpy(p, text, kLiteralPiece);
  for (std::size_t i = kLiteralPiece; i < length; i += kCopyBlock) {
    std::memcpy(p + i, text + i, kCopyBlock);
  }
  return p + length;
}

}  // namespace glyphray
