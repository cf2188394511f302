/*
 * Parses a text font line by line into glyphs sorted by code point, and looks them up by binary
 * search. isHex and the parser share nextLine, skipped and digitValue, so they agree on what a
 * line, a comment and a digit are. isHex judges the first glyph line up to its colon only; the
 * bitmap and the later lines are checked by HexParser, which stops at the first error.
 */
#include "font_import/hex_reader.h"

#include <algorithm>

#include "base/tool_error.h"
#include "font_import/unicode_font.h"

namespace glyphray {
namespace {

constexpr std::size_t kShortestCode = 4;
constexpr std::size_t kLongestCode = 6;
constexpr char32_t kLastCharacter = 0x10FFFF;

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool skipped(std::string_view line) {
  return line.empty() || line.front() == '#';
}

// The line starting at `at` without its line end; `at` moves past it.
std::string_view nextLine(std::string_view bytes, std::size_t& at) {
  // Without a further line feed find gives npos, which min turns into the end of the bytes. `at`
  // then becomes size + 1, so callers must loop on `at < size`, not on inequality.
  const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
  std::string_view line = bytes.substr(at, end - at);
  at = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

class HexParser {
 public:
  HexParser(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  HexFont parse() {
    HexFont font;
    // Two bitmap digits to a byte, and more than 40 bytes a line: a size
    // estimate that saves the vector's regrowths on the 60,000 glyphs of
    // Unifont.
    font.glyphs.reserve(bytes_.size() / 40 + 1);
    // Stays true while each code point is above the one before, which spares such a file the sort.
    bool ordered = true;
    for (std::size_t at = 0; at < bytes_.size();) {
      ++lineNumber_;
      const std::string_view line = nextLine(bytes_, at);
      if (skipped(line)) continue;
      const HexGlyph glyph = parseLine(line);
      // Only the neighbour is compared here. In 0041, 0042, 0041 the third line merely clears
      // `ordered`, and the repeat shows up after sorting, when equal code points stand side by
      // side.
      if (!font.glyphs.empty() && glyph.character <= font.glyphs.back().character) {
        if (glyph.character == font.glyphs.back().character) duplicate(glyph.character);
        ordered = false;
      }
      font.glyphs.push_back(glyph);
    }
    if (font.glyphs.empty()) throw ToolError(name_ + ": a .hex font without a glyph");
    if (!ordered) {
      std::stable_sort(
          font.glyphs.begin(), font.glyphs.end(),
          [](const HexGlyph& a, const HexGlyph& b) { return a.character < b.character; });
      const auto twice = std::adjacent_find(
          font.glyphs.begin(), font.glyphs.end(),
          [](const HexGlyph& a, const HexGlyph& b) { return a.character == b.character; });
      if (twice != font.glyphs.end()) duplicate(twice->character);
    }
    return font;
  }

 private:
  [[noreturn]] void fail(const std::string& cause) const {
    throw ToolError(name_ + ":" + std::to_string(lineNumber_) + ": " + cause);
  }

  [[noreturn]] void duplicate(char32_t character) const {
    // The line number of the second is not kept once the glyphs are sorted;
    // the code point is what a user searches for.
    throw ToolError(name_ + ": code point " + codePointText(character) + " is given twice");
  }

  HexGlyph parseLine(std::string_view line) const {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) fail("a glyph line needs CODE:BITMAP");
    const std::string_view code = line.substr(0, colon);
    if (code.size() < kShortestCode || code.size() > kLongestCode) {
      fail("the code point '" + std::string(code) + "' is not 4 to 6 hexadecimal digits");
    }
    HexGlyph glyph;
    for (char c : code) {
      const int value = digitValue(c);
      if (value < 0) {
        fail("the code point '" + std::string(code) + "' is not 4 to 6 hexadecimal digits");
      }
      // The length check above allows at most six digits, 24 bits, so no digit is shifted out
      // before the range check below.
      glyph.character = glyph.character << 4 | static_cast<char32_t>(value);
    }
    if (glyph.character > kLastCharacter) {
      fail("the code point " + std::string(code) + " is past U+10FFFF");
    }
    const std::string_view bitmap = line.substr(colon + 1);
    if (bitmap.size() != 32 && bitmap.size() != 64) {
      fail("the bitmap has " + std::to_string(bitmap.size()) +
           " digits; a glyph 8 wide has 32, one 16 wide 64");
    }
    // A digit holds 4 pixels and there are 16 rows, so the width is digits * 4 / 16: 32 digits
    // give 8, 64 give 16.
    glyph.width = static_cast<std::uint8_t>(bitmap.size() / 4);
    const std::size_t rowBytes = glyph.width / 8u;
    for (std::size_t i = 0; i < bitmap.size(); i += 2) {
      const int high = digitValue(bitmap[i]);
      const int low = digitValue(bitmap[i + 1]);
      if (high < 0 || low < 0) {
        const std::size_t bad = high < 0 ? i : i + 1;
        // Columns count from 1 over the whole line: in "0041:G..." the colon is at index 4 and
        // `bad` is 0, which gives column 6.
        fail("the bitmap has '" + std::string(1, bitmap[bad]) + "' at column " +
             std::to_string(colon + 2 + bad) + ", not a hexadecimal digit");
      }
      const std::size_t byte = i / 2;
      // Rows lie two bytes apart at either width, as HexGlyph::pixel expects. Byte 5 of an 8-wide
      // bitmap goes to rows[10], the first byte of row 5; byte 5 of a 16-wide one goes to rows[5],
      // the second byte of row 2.
      glyph.rows[2 * (byte / rowBytes) + byte % rowBytes] =
          static_cast<std::uint8_t>(high << 4 | low);
    }
    return glyph;
  }

  std::string_view bytes_;
  const std::string& name_;
  unsigned long lineNumber_ = 0;
};

}  // namespace

const HexGlyph* HexFont::find(char32_t character) const {
  // The search needs the ascending order that HexParser::parse leaves; glyphs appended later would
  // have to keep it.
  const auto found = std::lower_bound(
      glyphs.begin(), glyphs.end(), character,
      [](const HexGlyph& glyph, char32_t wanted) { return glyph.character < wanted; });
  return found != glyphs.end() && found->character == character ? &*found : nullptr;
}

bool isHex(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view line = nextLine(bytes, at);
    if (skipped(line)) continue;
    const std::size_t colon = line.find(':');
    // A line without a colon fails here too, since npos is larger than kLongestCode.
    if (colon < kShortestCode || colon > kLongestCode) return false;
    return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return digitValue(c) >= 0; });
  }
  return false;
}

HexFont readHex(std::string_view bytes, const std::string& name) {
  return HexParser(bytes, name).parse();
}

}  // namespace glyphray
