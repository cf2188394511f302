// libFuzzer target for a whole import, through FreeType's input path as
// well as PSF's.
//
// The first byte chooses the charset (bit 7) and the size (bits 0-6: none
// for 0, else that many pixels); the rest is the font file. The import must
// either throw ToolError or give a table within the .fnt limits, of 256
// glyphs, with code 0 and every code it lists as missing blank; the .fnt
// bytes must be the header and exactly those glyphs, and the summary one
// line.
//
// Any violation aborts, which libFuzzer reports as a crash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/tool_error.h"
#include "font_import/fnt_writer.h"
#include "font_import/font_import.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool blank(const glyphray::GlyphTable& table, std::uint8_t code) {
  const auto glyph = table.glyph(code);
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t byte) { return byte == 0; });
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
    require(std::string_view(error.what()).substr(0, 3) == "f: ");
  }
  return 0;
}
