#include "font_import/font_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "base/hex_digits.h"
#include "base/tool_error.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

std::string tooLarge(const std::string& name) {
  return name + ": too large (over " + std::to_string(kMaxFontBytes >> 20) + " MiB)";
}

// Sizes an outline font is tried at when looking for the largest that fits:
// past this no cell can (its height alone would pass the limit long before).
constexpr unsigned kLargestTriedSize = 1024;

// The glyphs of codes 1 to 255 and the cell they make, before any is placed.
struct TakenGlyphs {
  std::array<std::optional<GlyphImage>, GlyphTable::kCodes> glyphs;
  unsigned long width = 0;
  unsigned long height = 0;
};

// The cell's height, from the metrics alone: checked before any glyph is
// drawn, so that a size far too large costs nothing.
unsigned long cellHeight(const UnicodeFont& font) {
  const UnicodeFontMetrics& metrics = font.metrics();
  return static_cast<unsigned long>(std::max(0, metrics.ascender + metrics.descender));
}

TakenGlyphs takeGlyphs(UnicodeFont& font, Charset charset) {
  TakenGlyphs taken;
  taken.height = cellHeight(font);
  for (unsigned code = 1; code < 256; ++code) {
    std::optional<GlyphImage>& glyph = taken.glyphs[code];
    glyph = font.glyph(unicodeOf(charset, static_cast<std::uint8_t>(code)));
    if (glyph && glyph->advance > 0) {
      taken.width = std::max(taken.width, static_cast<unsigned long>(glyph->advance));
    }
  }
  return taken;
}

class Importer {
 public:
  Importer(std::string_view bytes, const std::string& name, const ImportOptions& options)
      : bytes_(bytes), name_(name), options_(options) {}

  ImportedFont run() {
    const std::unique_ptr<UnicodeFont> font = open(options_.size);
    const unsigned long height = cellHeight(*font);
    // A height past the limit refuses the font before its glyphs are drawn;
    // so does the width of a font whose glyphs all advance alike.
    const unsigned long knownWidth =
        font->metrics().monospaced ? static_cast<unsigned long>(font->metrics().cellWidth) : 0;
    if (const std::optional<std::string> problem = cellLimitProblem(knownWidth, height)) {
      refuseOverLimit(*font, knownWidth, height, *problem);
    }
    const TakenGlyphs taken = takeGlyphs(*font, options_.charset);
    if (std::none_of(taken.glyphs.begin(), taken.glyphs.end(),
                     [](const std::optional<GlyphImage>& glyph) { return glyph.has_value(); })) {
      fail(font->unicodeMapped() ? std::string("has no glyph for any character of ")
                                       .append(charsetName(options_.charset))
                                 : "has no glyph for any code from 1 to 255");
    }
    if (taken.width == 0) fail("corrupt font (every glyph has an advance of 0)");
    if (const std::optional<std::string> problem = cellLimitProblem(taken.width, height)) {
      refuseOverLimit(*font, taken.width, height, *problem);
    }
    return place(*font, taken);
  }

 private:
  [[noreturn]] void fail(const std::string& cause) const { throw ToolError(name_ + ": " + cause); }

  std::unique_ptr<UnicodeFont> open(std::optional<unsigned> size) const {
    return openUnicodeFont(std::string(bytes_), name_, {size, options_.charset});
  }

  ImportedFont place(const UnicodeFont& font, const TakenGlyphs& taken) const {
    ImportedFont imported;
    imported.table =
        GlyphTable(static_cast<unsigned>(taken.width), static_cast<unsigned>(taken.height));
    imported.source = font.description();
    imported.unicodeMapped = font.unicodeMapped();
    const long ascender = font.metrics().ascender;
    bool anyLit = false;
    for (unsigned code = 1; code < 256; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      const std::optional<GlyphImage>& glyph = taken.glyphs[code];
      if (!glyph) {
        imported.missingCodes.push_back(byte);
        continue;
      }
      for (int y = 0; y < glyph->height; ++y) {
        for (int x = 0; x < glyph->width; ++x) {
          if (glyph->lit[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph->width) +
                         static_cast<std::size_t>(x)] == 0) {
            continue;
          }
          const long column = long{glyph->left} + x;
          const long row = ascender - glyph->top + y;
          if (column < 0 || row < 0 || column >= static_cast<long>(taken.width) ||
              row >= static_cast<long>(taken.height)) {
            ++imported.cutPixels;
            continue;
          }
          imported.table.light(byte, static_cast<unsigned>(column), static_cast<unsigned>(row));
          anyLit = true;
        }
      }
    }
    // A .fnt without one lit pixel draws nothing: a damaged font, or one
    // whose glyphs for these characters are all blanks.
    if (!anyLit) {
      const std::string codes =
          font.unicodeMapped() ? "codes of " + std::string(charsetName(options_.charset)) : "codes";
      fail("its glyphs for the " + std::to_string(255 - imported.missingCodes.size()) + " " +
           codes + " it has are all blank: nothing to draw");
    }
    return imported;
  }

  [[noreturn]] void refuseOverLimit(const UnicodeFont& font, unsigned long width,
                                    unsigned long height, const std::string& problem) const {
    const std::string cell = width > 0 ? std::to_string(width) + "x" + std::to_string(height)
                                       : std::to_string(height) + " px high";
    if (!font.scalable()) fail("the cell is " + cell + ": " + problem);
    const std::optional<unsigned> fits = largestFittingSize();
    fail("at " + std::to_string(*options_.size) + " px the cell is " + cell + ": " + problem +
         (fits ? "; the largest --size that fits is " + std::to_string(*fits)
               : std::string("; no --size fits")));
  }

  bool fitsAt(unsigned size) const {
    try {
      const std::unique_ptr<UnicodeFont> font = open(size);
      if (cellLimitProblem(0, cellHeight(*font))) return false;
      const TakenGlyphs taken = takeGlyphs(*font, options_.charset);
      return taken.width > 0 && !cellLimitProblem(taken.width, taken.height);
    } catch (const ToolError&) {
      return false;  // a size the font cannot be drawn at does not fit
    }
  }

  // Cells grow with the size, but hinting can make one size's cell a pixel
  // wider than the next one's: a binary search finds the boundary, and the
  // sizes just above it are tried as well.
  std::optional<unsigned> largestFittingSize() const {
    const unsigned size = *options_.size;
    unsigned low = 0;                                       // largest size known to fit (0: none)
    unsigned high = std::min(size, kLargestTriedSize + 1);  // a size known not to fit
    while (high - low > 1) {
      const unsigned middle = low + (high - low) / 2;
      (fitsAt(middle) ? low : high) = middle;
    }
    constexpr unsigned kBumpsTried = 4;
    for (unsigned above = std::min(high + kBumpsTried, size - 1); above > high; --above) {
      if (fitsAt(above)) {
        low = above;
        break;
      }
    }
    if (low == 0) return std::nullopt;
    return low;
  }

  std::string_view bytes_;
  const std::string& name_;
  const ImportOptions& options_;
};

// "0x01-0x1F, 0x7F": the codes, runs joined.
std::string codeList(const std::vector<std::uint8_t>& codes) {
  const auto hex = [](unsigned code) {
    return std::string("0x") + kHexDigits[code >> 4] + kHexDigits[code & 15];
  };
  std::string text;
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t end = i;
    while (end + 1 < codes.size() && codes[end + 1] == codes[end] + 1) ++end;
    // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in
    // "..." + std::string at -O3.
    if (!text.empty()) text += ", ";
    text += hex(codes[i]);
    if (end > i) {
      text += '-';
      text += hex(codes[end]);
    }
    i = end + 1;
  }
  return text;
}

}  // namespace

std::string readFontFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(describeFileError(path, errno));
  std::string bytes;
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw ToolError(describeFileError(path, error));
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxFontBytes) {
      ::close(fd);
      throw ToolError(tooLarge(path));
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (bytes.empty()) throw ToolError(path + ": not a font (the file is empty)");
  return bytes;
}

ImportedFont importFont(std::string_view bytes, const std::string& name,
                        const ImportOptions& options) {
  return Importer(bytes, name, options).run();
}

std::string summaryLine(const ImportedFont& font, const std::string& input,
                        const std::string& output, Charset charset) {
  const GlyphTable& table = font.table;
  std::string line = input + ": " + font.source + " -> " + output + ": 256 codes ";
  if (font.unicodeMapped) {
    line += '(';
    line += charsetName(charset);
    line += ')';
  } else {
    line += "(no Unicode map: code c is the font's glyph c, --charset not used)";
  }
  line += ", cell " + std::to_string(table.width()) + "x" + std::to_string(table.height()) + ", " +
          std::to_string(table.bytesPerChar()) + " bytes/char; ";
  line += font.missingCodes.empty()
              ? std::string("every code but 0 has a glyph")
              : std::to_string(font.missingCodes.size()) +
                    " without a glyph (blank): " + codeList(font.missingCodes);
  if (font.cutPixels > 0) {
    line += "; " + std::to_string(font.cutPixels) + " pixels outside the cell cut off";
  }
  return line;
}

}  // namespace glyphray
