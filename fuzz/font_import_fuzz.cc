// libFuzzer target for a whole import, through FreeType's input path as
// well as PSF's.
//
// The first byte chooses the charset (bit 7) and the size (bits 0-6: none
// for 0, else that many pixels); the rest is the font file. The import must
// either throw ToolError or give a table within the .fnt limits, of 256
// glyphs, with code 0 and every code it lists as missing blank; the .fnt
// bytes must be the header and exactly those glyphs, and the summary one
// line. The same bytes opened as a Unicode font must throw ToolError or
// give metrics with a height and, for a few characters, glyph images whose
// pixels fill exactly their width and height.
//
// Any violation aborts, which libFuzzer reports as a crash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/tool_error.h"
#include "font_import/fnt_writer.h"
#include "font_import/font_import.h"
#include "font_import/unicode_font.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool blank(const glyphray::GlyphTable& table, std::uint8_t code) {
  const auto glyph = table.glyph(code);
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t byte) { return byte == 0; });
}

void checkUnicodeFont(std::string_view bytes, const glyphray::ImportOptions& options) {
  try {
    const std::unique_ptr<glyphray::UnicodeFont> font =
        glyphray::openUnicodeFont(std::string(bytes), "f", {options.size, options.charset});
    const glyphray::UnicodeFontMetrics& metrics = font->metrics();
    require(metrics.descender >= 0 && metrics.ascender + metrics.descender > 0);
    require(!font->description().empty());
    for (char32_t character : {U'A', U'g', U'\u00E9', U'\u20AC', U'\u4E2D'}) {
      const std::optional<glyphray::GlyphImage> glyph = font->glyph(character);
      if (!glyph) continue;
      require(glyph->width >= 0 && glyph->height >= 0);
      require(glyph->lit.size() ==
              static_cast<std::size_t>(glyph->width) * static_cast<std::size_t>(glyph->height));
      require(std::all_of(glyph->lit.begin(), glyph->lit.end(),
                          [](std::uint8_t pixel) { return pixel <= 1; }));
    }
  } catch (const glyphray::ToolError& error) {
    require(std::string_view(error.what()).substr(0, 2) == "f:");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  glyphray::ImportOptions options;
  options.charset = (data[0] & 0x80) != 0 ? glyphray::Charset::kLatin1 : glyphray::Charset::kCp437;
  if ((data[0] & 0x7F) != 0) options.size = data[0] & 0x7Fu;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const glyphray::ImportedFont font = glyphray::importFont(bytes, "f", options);
    const glyphray::GlyphTable& table = font.table;
    require(table.width() > 0 && table.height() > 0);
    require(!glyphray::cellLimitProblem(table.width(), table.height()));
    require(blank(table, 0));
    for (std::uint8_t code : font.missingCodes) require(code != 0 && blank(table, code));
    const std::string fnt = glyphray::fntBytes(table);
    require(fnt.size() == 7 + 256u * table.bytesPerChar());
    const std::string line = glyphray::summaryLine(font, "f", "o", options.charset);
    require(!line.empty() && line.find('\n') == std::string::npos);
  } catch (const glyphray::ToolError& error) {
    // A .hex fault names its line: "f:12: ...".
    require(std::string_view(error.what()).substr(0, 2) == "f:");
  }
  checkUnicodeFont(bytes, options);
  return 0;
}
