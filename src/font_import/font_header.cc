/*
 * Recognises a font file by its first bytes and checks whether the places its headers point to lie
 * within the file. claimedFormat() picks the format name, and cutShortProblem() uses that name to
 * choose a check, so the strings in the two must stay the same. Each check confirms that a header
 * is present before reading it, then compares the ends it claims with the file's size. A problem
 * comes back as a phrase for a message; nullopt means none was found, which includes files of
 * unknown format.
 */
#include "font_import/font_header.h"

#include <algorithm>
#include <cstdint>

namespace glyphray {
namespace {

// Does no bounds check: the caller must have made sure that at + length lies within the bytes. The
// same holds for littleEndian().
std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t length) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::uint64_t littleEndian(std::string_view bytes, std::size_t at, std::size_t length) {
  std::uint64_t value = 0;
  // Walks from the last byte down, so the bytes 34 12 give 0x1234.
  for (std::size_t i = length; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// substr() stops at the end of the input, so a file shorter than the magic simply compares
// unequal.
bool startsWith(std::string_view bytes, std::string_view magic) {
  return bytes.substr(0, magic.size()) == magic;
}

std::string endsAt(std::uint64_t claimed, std::size_t size) {
  return "runs to byte " + std::to_string(claimed) + ", the file ends at byte " +
         std::to_string(size);
}

// Needs four bytes at `at`. Anything outside printable ASCII becomes '?', which keeps control
// bytes out of the message.
std::string tagText(std::string_view bytes, std::size_t at) {
  std::string tag = "'";
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = bytes[at + i];
    tag += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return tag + "'";
}

// The offset table of one sfnt font at `start`: its table records, and the
// tables they locate.
std::optional<std::string> sfntProblem(std::string_view bytes, std::size_t start) {
  constexpr std::size_t kOffsetTable = 12;
  constexpr std::size_t kRecord = 16;
  if (bytes.size() < start + kOffsetTable) {
    return "its offset table " + endsAt(start + kOffsetTable, bytes.size());
  }
  const std::uint64_t tables = bigEndian(bytes, start + 4, 2);
  // The count has 16 bits, so the directory takes at most 65535 * 16 bytes and the sum cannot
  // overflow.
  const std::uint64_t directoryEnd = start + kOffsetTable + tables * kRecord;
  if (directoryEnd > bytes.size()) {
    return "its table directory " + endsAt(directoryEnd, bytes.size());
  }
  for (std::uint64_t i = 0; i < tables; ++i) {
    const std::size_t record = start + kOffsetTable + static_cast<std::size_t>(i) * kRecord;
    // Offset plus length, both 32-bit, added in 64 bits so that the sum cannot wrap to a small
    // value and pass. The offset counts from the start of the file, not from `start`, also for a
    // font inside a collection.
    const std::uint64_t end = bigEndian(bytes, record + 8, 4) + bigEndian(bytes, record + 12, 4);
    if (end > bytes.size())
      return "its " + tagText(bytes, record) + " table " + endsAt(end, bytes.size());
  }
  return std::nullopt;
}

std::optional<std::string> collectionProblem(std::string_view bytes) {
  constexpr std::size_t kHeader = 12;
  if (bytes.size() < kHeader) return "its header " + endsAt(kHeader, bytes.size());
  const std::uint64_t fonts = bigEndian(bytes, 8, 4);
  const std::uint64_t offsetsEnd = kHeader + fonts * 4;
  if (offsetsEnd > bytes.size()) return "its list of fonts " + endsAt(offsetsEnd, bytes.size());
  for (std::uint64_t i = 0; i < fonts; ++i) {
    const std::uint64_t start = bigEndian(bytes, kHeader + static_cast<std::size_t>(i) * 4, 4);
    if (start >= bytes.size())
      return "its font " + std::to_string(i) + " " + endsAt(start, bytes.size());
    if (auto problem = sfntProblem(bytes, static_cast<std::size_t>(start))) {
      return "its font " + std::to_string(i) + ": " + *problem;
    }
  }
  return std::nullopt;
}

// PCF: "\1fcp", a table count, then per table its type, format, size and
// offset, all 32-bit little-endian. The table that starts last may claim
// more than it holds (X11's writers give the BDF accelerators a fixed
// size): it only has to start within the file.
std::optional<std::string> pcfProblem(std::string_view bytes, bool strict) {
  constexpr std::size_t kHeader = 8;
  constexpr std::size_t kEntry = 16;
  if (bytes.size() < kHeader) return "its header " + endsAt(kHeader, bytes.size());
  const std::uint64_t tables = littleEndian(bytes, 4, 4);
  const std::uint64_t contentsEnd = kHeader + tables * kEntry;
  if (contentsEnd > bytes.size()) {
    return "its table of contents " + endsAt(contentsEnd, bytes.size());
  }
  const auto offset = [&](std::uint64_t i) {
    return littleEndian(bytes, kHeader + static_cast<std::size_t>(i) * kEntry + 12, 4);
  };
  std::uint64_t lastStart = 0;
  // The table that starts last is found by offset, since the entries need not be in file order.
  for (std::uint64_t i = 0; i < tables; ++i) lastStart = std::max(lastStart, offset(i));
  for (std::uint64_t i = 0; i < tables; ++i) {
    const std::uint64_t start = offset(i);
    const std::uint64_t size =
        littleEndian(bytes, kHeader + static_cast<std::size_t>(i) * kEntry + 8, 4);
    // For a last table at 900 with size 500 in a file of 1000 bytes, the lenient check asks for
    // 901 and passes, while the strict one asks for 1400 and reports it.
    const std::uint64_t end = start == lastStart && !strict ? start + 1 : start + size;
    if (end > bytes.size()) {
      return "its table " + std::to_string(i) + " " + endsAt(end, bytes.size());
    }
  }
  return std::nullopt;
}

// The last line of a whole BDF font is ENDFONT.
std::optional<std::string> bdfProblem(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of(" \t\r\n\f\v");
  constexpr std::string_view kEnd = "ENDFONT";
  // last + 1 is the length without trailing white space. It is compared with the keyword's length
  // first, because the unsigned subtraction after it would wrap for a shorter text.
  if (last == std::string_view::npos || last + 1 < kEnd.size() ||
      bytes.substr(last + 1 - kEnd.size(), kEnd.size()) != kEnd) {
    return "it does not end with its ENDFONT line";
  }
  return std::nullopt;
}

bool isWindowsFnt(std::string_view bytes) {
  // Six bytes cover the version and the 32-bit length after it, which cutShortProblem() then reads
  // without a check of its own.
  if (bytes.size() < 6) return false;
  const std::uint64_t version = littleEndian(bytes, 0, 2);
  return version == 0x0200 || version == 0x0300;
}

}  // namespace

std::optional<std::string> claimedFormat(std::string_view bytes) {
  // The explicit length 4 is needed because the magic holds zero bytes, at which a plain literal
  // would end.
  if (startsWith(bytes, std::string_view("\x00\x01\x00\x00", 4)) || startsWith(bytes, "true")) {
    return "TrueType";
  }
  if (startsWith(bytes, "OTTO")) return "OpenType";
  if (startsWith(bytes, "ttcf")) return "TrueType collection";
  if (startsWith(bytes, "wOFF")) return "WOFF";
  if (startsWith(bytes, "wOF2")) return "WOFF2";
  // The literal is split because a hex escape takes every hex digit that follows, and 'f' and 'c'
  // are hex digits.
  if (startsWith(bytes,
                 "\x01"
                 "fcp"))
    return "PCF";
  if (startsWith(bytes, "STARTFONT")) return "BDF";
  if (startsWith(bytes, "MZ")) return "Windows FON";
  if (isWindowsFnt(bytes)) return "Windows FNT";
  return std::nullopt;
}

std::optional<std::string> cutShortProblem(std::string_view bytes) {
  const std::optional<std::string> format = claimedFormat(bytes);
  if (!format) return std::nullopt;
  if (*format == "TrueType" || *format == "OpenType") return sfntProblem(bytes, 0);
  if (*format == "TrueType collection") return collectionProblem(bytes);
  if (*format == "PCF") return pcfProblem(bytes, false);
  if (*format == "BDF") return bdfProblem(bytes);
  if (*format == "WOFF" || *format == "WOFF2") {
    // Both give the whole file's length at byte 8.
    if (bytes.size() < 12) return "its header " + endsAt(12, bytes.size());
    const std::uint64_t length = bigEndian(bytes, 8, 4);
    if (length > bytes.size())
      return "its header gives " + std::to_string(length) + " bytes, the file has " +
             std::to_string(bytes.size());
  }
  if (*format == "Windows FNT") {
    const std::uint64_t length = littleEndian(bytes, 2, 4);
    if (length > bytes.size()) {
      return "its header gives " + std::to_string(length) + " bytes, the file has " +
             std::to_string(bytes.size());
    }
  }
  if (*format == "Windows FON") {
    // The new-style header's place, at 0x3C.
    constexpr std::size_t kNewHeaderAt = 0x3C;
    if (bytes.size() < kNewHeaderAt + 4)
      return "its header " + endsAt(kNewHeaderAt + 4, bytes.size());
    const std::uint64_t newHeader = littleEndian(bytes, kNewHeaderAt, 4);
    // Only the two bytes of the header's signature have to fit; what they hold is not looked at.
    if (newHeader + 2 > bytes.size()) return "its NE header " + endsAt(newHeader + 2, bytes.size());
  }
  return std::nullopt;
}

bool claimsPastItsEnd(std::string_view bytes) {
  // PCF alone has a stricter reading, in which the last table must hold its full claimed size too.
  // Other formats get the same answer as from cutShortProblem().
  if (claimedFormat(bytes) == "PCF") return pcfProblem(bytes, true).has_value();
  return cutShortProblem(bytes).has_value();
}

}  // namespace glyphray
