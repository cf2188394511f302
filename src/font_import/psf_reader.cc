/*
 * Parses both PSF versions into one PsfFont that owns its data. The magic picks the header reader,
 * which fills in the cell and the glyph count; takeGlyphs then copies the bitmaps and returns
 * where the Unicode table starts, and the table reader of that version maps characters to glyph
 * numbers. The steps depend on that order: the glyph size must be known before the copy, and the
 * copy's end before the table is read. Every failure leaves through fail as a ToolError.
 */
#include "font_import/psf_reader.h"

#include <span>

#include "base/tool_error.h"
#include "base/utf8.h"
#include "font_import/glyph_table.h"

namespace glyphray {
namespace {

constexpr unsigned char kPsf1Magic[] = {0x36, 0x04};
constexpr unsigned char kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::size_t kPsf2HeaderSize = 32;
constexpr unsigned kPsf1Mode512 = 0x01;
constexpr unsigned kPsf1ModeTable = 0x02 | 0x04;
constexpr std::uint32_t kPsf2FlagTable = 0x01;
constexpr std::uint16_t kPsf1Separator = 0xFFFE;
constexpr std::uint16_t kPsf1Terminator = 0xFFFF;
constexpr unsigned char kPsf2Separator = 0xFE;
constexpr unsigned char kPsf2Terminator = 0xFF;

bool startsWith(std::string_view bytes, std::span<const unsigned char> magic) {
  if (bytes.size() < magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != magic[i]) return false;
  }
  return true;
}

// Takes the highest byte first, so 10 00 00 00 gives 16. There is no bounds check: the caller
// makes sure that four bytes follow `at`.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

class PsfParser {
 public:
  PsfParser(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  PsfFont parse() {
    if (startsWith(bytes_, kPsf2Magic)) {
      parseVersion2();
    } else if (startsWith(bytes_, kPsf1Magic)) {
      parseVersion1();
    } else {
      fail("not a PSF font");
    }
    // Moves the result out of the parser, so one parser serves for one parse.
    return std::move(font_);
  }

 private:
  [[noreturn]] void fail(const std::string& cause) const { throw ToolError(name_ + ": " + cause); }

  std::string what() const { return "PSF" + std::to_string(font_.version) + " font"; }

  void parseVersion1() {
    // Set before anything can fail in takeGlyphs or the table reader, because what() puts the
    // version in their messages.
    font_.version = 1;
    if (bytes_.size() < kPsf1HeaderSize) fail("truncated PSF1 font (header cut short)");
    const unsigned mode = static_cast<unsigned char>(bytes_[2]);
    font_.width = 8;
    font_.height = static_cast<unsigned char>(bytes_[3]);
    font_.glyphCount = (mode & kPsf1Mode512) != 0 ? 512 : 256;
    // Glyphs are 8 pixels wide, one byte a row, so the height is also the size in bytes.
    font_.bytesPerGlyph = font_.height;
    font_.hasUnicodeTable = (mode & kPsf1ModeTable) != 0;
    if (font_.height == 0) fail("corrupt PSF1 font (glyphs of height 0)");
    const std::size_t tableStart = takeGlyphs(kPsf1HeaderSize);
    if (font_.hasUnicodeTable) readPsf1Table(tableStart);
  }

  void parseVersion2() {
    font_.version = 2;
    if (bytes_.size() < kPsf2HeaderSize) fail("truncated PSF2 font (header cut short)");
    const std::uint32_t version = le32(bytes_, 4);
    const std::uint32_t headerSize = le32(bytes_, 8);
    const std::uint32_t flags = le32(bytes_, 12);
    font_.glyphCount = le32(bytes_, 16);
    font_.bytesPerGlyph = le32(bytes_, 20);
    font_.height = le32(bytes_, 24);
    font_.width = le32(bytes_, 28);
    font_.hasUnicodeTable = (flags & kPsf2FlagTable) != 0;
    if (version != 0) fail("PSF2 version " + std::to_string(version) + " is not known");
    if (headerSize < kPsf2HeaderSize) fail("corrupt PSF2 font (header size under 32)");
    if (font_.width == 0 || font_.height == 0) {
      fail("corrupt PSF2 font (a cell of " + std::to_string(font_.width) + "x" +
           std::to_string(font_.height) + ")");
    }
    // The product is taken in 64 bits: in 32 bits a huge cell could wrap to a small number and
    // match. A 12x22 cell needs 22 * 2 = 44 bytes. With both sides nonzero, a match also means
    // that bytesPerGlyph is not 0.
    if (font_.bytesPerGlyph != std::uint64_t{font_.height} * rowBytesFor(font_.width)) {
      fail("corrupt PSF2 font (" + std::to_string(font_.bytesPerGlyph) +
           " bytes per glyph for a cell of " + std::to_string(font_.width) + "x" +
           std::to_string(font_.height) + ")");
    }
    if (font_.glyphCount == 0) fail("corrupt PSF2 font (no glyphs)");
    // Has to come before takeGlyphs, which subtracts the header size from the file size.
    if (headerSize > bytes_.size()) fail("truncated PSF2 font (header cut short)");
    const std::size_t tableStart = takeGlyphs(headerSize);
    if (font_.hasUnicodeTable) readPsf2Table(tableStart);
  }

  // Copies the glyphs starting at `start`; gives the offset after them.
  std::size_t takeGlyphs(std::size_t start) {
    // Both factors are below 2^32, so the product cannot wrap.
    const std::uint64_t need = std::uint64_t{font_.glyphCount} * font_.bytesPerGlyph;
    // Both callers have checked that `start` is not past the end, so this cannot wrap below zero.
    const std::uint64_t have = bytes_.size() - start;
    if (need > have) {
      fail("truncated " + what() + " (" + std::to_string(font_.glyphCount) + " glyphs of " +
           std::to_string(font_.bytesPerGlyph) + " bytes need " + std::to_string(start + need) +
           " bytes, the file has " + std::to_string(bytes_.size()) + ")");
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes_.data() + start);
    // Allocates only after the test above, so the header's counts cannot ask for more memory than
    // the file has bytes.
    font_.glyphs.assign(first, first + need);
    return start + static_cast<std::size_t>(need);
  }

  [[noreturn]] void tableCutShort(std::uint32_t glyph) const {
    fail("truncated " + what() + " (the Unicode table ends at the entry of glyph " +
         std::to_string(glyph) + " of " + std::to_string(font_.glyphCount) + ")");
  }

  // emplace leaves an existing entry alone. The table readers go through the glyphs in ascending
  // order, so the lowest-numbered glyph keeps a character listed twice.
  void list(char32_t character, std::uint32_t glyph) { font_.glyphOf.emplace(character, glyph); }

  void readPsf1Table(std::size_t at) {
    for (std::uint32_t glyph = 0; glyph < font_.glyphCount; ++glyph) {
      bool inSequences = false;
      for (;;) {
        // `at` starts within the file and moves on by two only after two bytes were found, so the
        // subtraction cannot wrap.
        if (bytes_.size() - at < 2) tableCutShort(glyph);
        const auto value =
            static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                       static_cast<unsigned char>(bytes_[at + 1]) << 8);
        at += 2;
        if (value == kPsf1Terminator) break;
        // Set before the listing test below, so the separator itself is not listed either. The
        // values after it are still read, since the terminator has to be found to reach the next
        // glyph's entry.
        if (value == kPsf1Separator) inSequences = true;
        if (!inSequences) list(value, glyph);
      }
    }
  }

  void readPsf2Table(std::size_t at) {
    for (std::uint32_t glyph = 0; glyph < font_.glyphCount; ++glyph) {
      // The characters, up to the first sequence or the end of the entry.
      for (;;) {
        if (at >= bytes_.size()) tableCutShort(glyph);
        const auto byte = static_cast<unsigned char>(bytes_[at]);
        // Looked at before decoding, because neither marker is valid UTF-8 and would be reported
        // as a corrupt entry.
        if (byte == kPsf2Terminator || byte == kPsf2Separator) break;
        const std::optional<char32_t> character = decodeUtf8(bytes_, at);
        if (!character) {
          // UTF-8 cut off by the end of the file is a short file, not a bad table.
          if (bytes_.size() - at < 4 && (byte & 0xC0) == 0xC0) {
            // A lead byte E2 followed only by 82 up to the end of the file counts as cut short; E2
            // followed by 41 counts as corrupt.
            bool allContinuations = true;
            for (std::size_t i = at + 1; i < bytes_.size(); ++i) {
              allContinuations &= (static_cast<unsigned char>(bytes_[i]) & 0xC0) == 0x80;
            }
            if (allContinuations) tableCutShort(glyph);
          }
          fail("corrupt PSF2 font (the Unicode entry of glyph " + std::to_string(glyph) +
               " is not UTF-8)");
        }
        list(*character, glyph);
      }
      // Sequences, if any, are skipped: FE and FF never occur inside UTF-8.
      while (at < bytes_.size() && static_cast<unsigned char>(bytes_[at]) != kPsf2Terminator) ++at;
      // The skip stops either on the terminator or at the end of the file, and the latter means an
      // unfinished entry.
      if (at >= bytes_.size()) tableCutShort(glyph);
      // Steps over the terminator to the first byte of the next glyph's entry.
      ++at;
    }
  }

  // The bytes and the name are borrowed and must outlive the parser. readPsf uses a temporary that
  // ends with the call, and the font it returns holds copies.
  std::string_view bytes_;
  const std::string& name_;
  PsfFont font_;
};

}  // namespace

bool isPsf(std::string_view bytes) {
  return startsWith(bytes, kPsf1Magic) || startsWith(bytes, kPsf2Magic);
}

PsfFont readPsf(std::string_view bytes, const std::string& name) {
  return PsfParser(bytes, name).parse();
}

}  // namespace glyphray
