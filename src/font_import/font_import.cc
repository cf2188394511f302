#include "font_import/font_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/hex_digits.h"
#include "base/tool_error.h"
#include "font_import/freetype_reader.h"
#include "font_import/gzip_layer.h"
#include "font_import/psf_reader.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

std::string tooLarge(const std::string& name) {
  return name + ": too large (over " + std::to_string(kMaxFontBytes >> 20) + " MiB)";
}

ImportedFont placePsf(const PsfFont& psf, const std::string& name, const ImportOptions& options) {
  if (options.size && *options.size != psf.height) {
    throw ToolError(name + ": no " + std::to_string(*options.size) + " px size (a PSF font " +
                    std::to_string(psf.height) + " px high)");
  }
  if (const std::optional<std::string> problem = cellLimitProblem(psf.width, psf.height)) {
    throw ToolError(name + ": the cell is " + std::to_string(psf.width) + "x" +
                    std::to_string(psf.height) + ": " + *problem);
  }
  ImportedFont font;
  font.table = GlyphTable(psf.width, psf.height);
  font.unicodeMapped = psf.hasUnicodeTable;
  font.source = "PSF" + std::to_string(psf.version) + " font, " + std::to_string(psf.glyphCount) +
                " glyphs " + std::to_string(psf.width) + "x" + std::to_string(psf.height) +
                (psf.hasUnicodeTable ? ", Unicode table" : ", no Unicode table");
  for (unsigned code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    std::optional<std::uint32_t> glyph;
    if (psf.hasUnicodeTable) {
      const auto found = psf.glyphOf.find(unicodeOf(options.charset, byte));
      if (found != psf.glyphOf.end()) glyph = found->second;
    } else if (code < psf.glyphCount) {
      glyph = code;
    }
    if (!glyph) {
      font.missingCodes.push_back(byte);
      continue;
    }
    const auto from =
        psf.glyphs.begin() + static_cast<std::ptrdiff_t>(std::size_t{*glyph} * psf.bytesPerGlyph);
    std::copy(from, from + psf.bytesPerGlyph, font.table.glyph(byte).begin());
  }
  return font;
}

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
  std::string inflated;
  bool compressed = false;
  if (isGzip(bytes)) {
    inflated = gunzip(bytes, name, kMaxFontBytes);
    bytes = inflated;
    compressed = true;
  }
  if (bytes.empty()) throw ToolError(name + ": not a font (nothing inside the gzip layer)");
  ImportedFont font = isPsf(bytes) ? placePsf(readPsf(bytes, name), name, options)
                                   : readWithFreetype(bytes, name, options.charset, options.size);
  if (compressed) font.source = "gzip-compressed " + font.source;
  return font;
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
