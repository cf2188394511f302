// libFuzzer target for the PSF reader and the placement of its glyphs.
//
// The data is a PSF file (plain or gzip-compressed). Reading it must either
// give a font or throw ToolError; a font's glyph bytes must be exactly
// glyph count x bytes per glyph. Importing it with either charset must give
// a table whose cell is the font's, within the .fnt limits, with code 0
// blank and every non-blank code holding one of the font's glyphs verbatim.
//
// Any violation aborts, which libFuzzer reports as a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/tool_error.h"
#include "font_import/font_import.h"
#include "font_import/gzip_layer.h"
#include "font_import/psf_reader.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  glyphray::PsfFont psf;
  try {
    // A small cap keeps runs quick; compressed fuzz inputs can expand a lot.
    const std::string plain =
        glyphray::isGzip(bytes) ? glyphray::gunzip(bytes, "f", 1 << 20) : std::string(bytes);
    psf = glyphray::readPsf(plain, "f");
  } catch (const glyphray::ToolError&) {
    return 0;
  }
  require(psf.glyphs.size() == std::size_t{psf.glyphCount} * psf.bytesPerGlyph);
  require(psf.width > 0 && psf.height > 0 && psf.glyphCount > 0);
  for (const auto& [character, glyph] : psf.glyphOf) require(glyph < psf.glyphCount);
  for (glyphray::Charset charset : {glyphray::Charset::kCp437, glyphray::Charset::kLatin1}) {
    try {
      const glyphray::ImportedFont font = glyphray::importFont(bytes, "f", {charset, {}});
      const glyphray::GlyphTable& table = font.table;
      require(table.width() == psf.width && table.height() == psf.height);
      require(!glyphray::cellLimitProblem(table.width(), table.height()));
      require(table.bytes().size() == 256u * psf.bytesPerGlyph);
      for (unsigned code = 0; code < 256; ++code) {
        const auto glyph = table.glyph(static_cast<std::uint8_t>(code));
        bool blank = true;
        for (std::uint8_t byte : glyph) blank &= byte == 0;
        if (code == 0) require(blank);
        if (blank) continue;
        // Some glyph of the font, its bits past the glyph's width (row
        // padding) left out.
        const std::size_t rowBytes = (psf.width + 7) / 8;
        const unsigned lastBits = psf.width - 8 * (static_cast<unsigned>(rowBytes) - 1);
        const auto lastMask = static_cast<std::uint8_t>(0xFF00u >> lastBits);
        bool found = false;
        for (std::uint32_t g = 0; g < psf.glyphCount && !found; ++g) {
          found = true;
          for (std::size_t i = 0; i < psf.bytesPerGlyph && found; ++i) {
            std::uint8_t byte = psf.glyphs[std::size_t{g} * psf.bytesPerGlyph + i];
            if (i % rowBytes == rowBytes - 1) byte &= lastMask;
            found = glyph[i] == byte;
          }
        }
        require(found);
      }
    } catch (const glyphray::ToolError& error) {
      // Only the .fnt limits, the gzip cap (which is larger for the import), or a font that
      // gives the charset no glyph or only blank ones, may refuse a font the reader took.
      const std::string_view message = error.what();
      require(glyphray::cellLimitProblem(psf.width, psf.height).has_value() ||
              glyphray::isGzip(bytes) || message.find("blank") != std::string_view::npos ||
              message.find("has no glyph for any character") != std::string_view::npos);
    }
  }
  return 0;
}
