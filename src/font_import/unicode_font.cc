/*
 * Tells a font's format from its content, not its name, and opens it behind an interface that
 * gives glyph images by character. openUnicodeFont checks the limits, removes a gzip layer and
 * hands the bytes to the first reader that fits. The PSF and .hex classes own the parsed font;
 * their constructors check the requested size and fill in the base's metrics and description, and
 * glyph expands packed bits into one `lit` value per pixel. Sizes that cannot be met end in a
 * ToolError before a font is returned.
 */
#include "font_import/unicode_font.h"

#include <algorithm>

#include "base/hex_digits.h"
#include "base/tool_error.h"
#include "font_import/freetype_reader.h"
#include "font_import/gzip_layer.h"
#include "font_import/hex_reader.h"
#include "font_import/psf_reader.h"
#include "font_import/unicode_font_base.h"

namespace glyphray {
namespace {

// Unifont's glyphs stand on a baseline two rows above their cell's bottom:
// capitals fill rows 2 to 13, descenders rows 14 and 15. Its BDF and
// TrueType builds state the same, ascent 14 and descent 2.
constexpr int kHexAscender = 14;
constexpr int kHexDescender = 2;

[[noreturn]] void noSuchSize(const std::string& name, unsigned size, const std::string& font,
                             unsigned height) {
  throw ToolError(name + ": no " + std::to_string(size) + " px size (" + font + " " +
                  std::to_string(height) + " px high)");
}

class PsfUnicodeFont : public UnicodeFontBase {
 public:
  PsfUnicodeFont(PsfFont psf, const std::string& name, const UnicodeFontOptions& options)
      : psf_(std::move(psf)), charset_(options.charset) {
    // The bitmaps are not scaled, so a size given must equal the cell height; with no size given
    // the font is taken as it is.
    if (options.size && *options.size != psf_.height) {
      noSuchSize(name, *options.size, "a PSF font", psf_.height);
    }
    // Multiplied in 64 bits, as the two 32-bit sides could wrap. The limit also bounds the image
    // that each call of glyph allocates.
    if (std::uint64_t{psf_.width} * psf_.height > kMaxGlyphPixels) {
      throw ToolError(name + ": glyphs of " + std::to_string(psf_.width) + "x" +
                      std::to_string(psf_.height) + " pixels are over the limit of " +
                      std::to_string(kMaxGlyphPixels));
    }
    // The whole cell stands above the baseline: a PSF font does not say
    // where its baseline is.
    metrics_.ascender = static_cast<int>(psf_.height);
    metrics_.descender = 0;
    metrics_.monospaced = true;
    metrics_.cellWidth = static_cast<int>(psf_.width);
    unicodeMapped_ = psf_.hasUnicodeTable;
    description_ = "PSF" + std::to_string(psf_.version) + " font, " +
                   std::to_string(psf_.glyphCount) + " glyphs " + std::to_string(psf_.width) + "x" +
                   std::to_string(psf_.height) +
                   (psf_.hasUnicodeTable ? ", Unicode table" : ", no Unicode table");
  }

  std::optional<GlyphImage> glyph(char32_t character) override {
    std::optional<std::uint32_t> index;
    // A Unicode table alone decides when there is one: a character it does not list has no glyph,
    // even if the charset has a code for it. Without a table the charset code is the glyph number,
    // so code 0x41 takes glyph 65.
    if (psf_.hasUnicodeTable) {
      const auto found = psf_.glyphOf.find(character);
      if (found != psf_.glyphOf.end()) index = found->second;
    } else if (const std::optional<std::uint8_t> code = codeOf(charset_, character)) {
      // A PSF2 font may hold fewer than 256 glyphs, so a code can lie past the last one.
      if (*code < psf_.glyphCount) index = *code;
    }
    if (!index) return std::nullopt;
    GlyphImage image;
    image.width = static_cast<int>(psf_.width);
    image.height = static_cast<int>(psf_.height);
    // Puts the top row a full cell above the baseline, in line with the ascender and the descender
    // of 0 set in the constructor.
    image.top = image.height;
    image.advance = image.width;
    image.lit.resize(std::size_t{psf_.width} * psf_.height);
    const std::size_t rowBytes = (psf_.width + 7) / 8;
    // The index is below glyphCount on either path, since the table readers list only glyphs they
    // count through, so the rows lie inside the copied data.
    const std::uint8_t* rows = psf_.glyphs.data() + std::size_t{*index} * psf_.bytesPerGlyph;
    std::size_t at = 0;
    for (std::size_t y = 0; y < psf_.height; ++y) {
      for (std::size_t x = 0; x < psf_.width; ++x) {
        // Rows start on whole bytes: a 12-wide row takes two, and the last 4 bits of the second
        // are never read.
        image.lit[at++] = (rows[y * rowBytes + x / 8] & (0x80u >> (x % 8))) != 0 ? 1 : 0;
      }
    }
    return image;
  }

 private:
  PsfFont psf_;
  Charset charset_;
};

class HexUnicodeFont : public UnicodeFontBase {
 public:
  HexUnicodeFont(HexFont hex, const std::string& name, const UnicodeFontOptions& options)
      : hex_(std::move(hex)) {
    if (options.size && *options.size != kHexGlyphHeight) {
      noSuchSize(name, *options.size, "a .hex font", kHexGlyphHeight);
    }
    // Both iterators are dereferenced below, which needs at least one glyph; readHex refuses a
    // font without any.
    const auto [narrowest, widest] =
        std::minmax_element(hex_.glyphs.begin(), hex_.glyphs.end(),
                            [](const HexGlyph& a, const HexGlyph& b) { return a.width < b.width; });
    metrics_.ascender = kHexAscender;
    metrics_.descender = kHexDescender;
    metrics_.monospaced = narrowest->width == widest->width;
    // With both widths present the cell takes the wider one, 16, while each glyph keeps its own
    // width as its advance.
    metrics_.cellWidth = widest->width;
    description_ = ".hex font, " + std::to_string(hex_.glyphs.size()) + " glyphs " +
                   (metrics_.monospaced ? std::to_string(widest->width)
                                        : std::to_string(narrowest->width) + " or " +
                                              std::to_string(widest->width)) +
                   "x" + std::to_string(kHexGlyphHeight);
  }

  std::optional<GlyphImage> glyph(char32_t character) override {
    const HexGlyph* found = hex_.find(character);
    if (found == nullptr) return std::nullopt;
    GlyphImage image;
    image.width = found->width;
    image.height = static_cast<int>(kHexGlyphHeight);
    // With the top at 14, rows 0 to 13 stand above the baseline and rows 14 and 15 below it.
    image.top = kHexAscender;
    image.advance = found->width;
    image.lit.resize(std::size_t{found->width} * kHexGlyphHeight);
    std::size_t at = 0;
    for (unsigned y = 0; y < kHexGlyphHeight; ++y) {
      for (unsigned x = 0; x < found->width; ++x) image.lit[at++] = found->pixel(x, y) ? 1 : 0;
    }
    return image;
  }

 private:
  HexFont hex_;
};

}  // namespace

std::unique_ptr<UnicodeFont> openUnicodeFont(std::string bytes, const std::string& name,
                                             const UnicodeFontOptions& options) {
  if (options.size && *options.size > kMaxPixelSize) {
    throw ToolError(name + ": a size of " + std::to_string(*options.size) +
                    " px is over the largest this program draws, " + std::to_string(kMaxPixelSize) +
                    " px");
  }
  // Limits the bytes as given; gunzip applies the same cap to what comes out, so a small file
  // cannot expand past it.
  if (bytes.size() > kMaxFontBytes) {
    throw ToolError(name + ": too large (over " + std::to_string(kMaxFontBytes >> 20) + " MiB)");
  }
  // Remembered because `bytes` is replaced below and the description needs it at the end.
  const bool compressed = isGzip(bytes);
  if (compressed) {
    bytes = gunzip(bytes, name, kMaxFontBytes);
    if (bytes.empty()) throw ToolError(name + ": not a font (nothing inside the gzip layer)");
  }
  if (bytes.empty()) throw ToolError(name + ": not a font (the file is empty)");
  std::unique_ptr<UnicodeFontBase> font;
  // FreeType comes last because it is handed whatever the other two do not claim. Those two cannot
  // both match: the second byte of the PSF1 magic and the first of the PSF2 magic are not
  // hexadecimal digits.
  if (isPsf(bytes)) {
    font = std::make_unique<PsfUnicodeFont>(readPsf(bytes, name), name, options);
  } else if (isHex(bytes)) {
    font = std::make_unique<HexUnicodeFont>(readHex(bytes, name), name, options);
  } else {
    font = openWithFreetype(std::move(bytes), name, options);
  }
  if (compressed) font->prefixDescription("gzip-compressed ");
  return font;
}

std::string codePointText(char32_t character) {
  std::string digits;
  // Runs until the value is used up and at least four digits stand: 0x41 gives U+0041, 0x10348
  // gives U+10348, and 0 gives U+0000.
  for (char32_t rest = character; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kHexDigits[rest & 15u]);
  }
  return "U+" + digits;
}

}  // namespace glyphray
