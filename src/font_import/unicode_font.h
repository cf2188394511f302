// A font opened for showing Unicode text at one pixel size: each character
// takes the glyph the font maps it to, with the glyph's own pixels, place
// and advance, and no .fnt cell or code-page limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/charset.h"

namespace glyphray {

// The most a font file may hold, compressed or not: far above any real
// bitmap or outline font, well below what a machine can afford.
inline constexpr std::size_t kMaxFontBytes = std::size_t{128} << 20;

// The largest pixel size a font is opened at: a glyph of an outline font
// takes about size x size bytes, and no picture or solid of text needs
// more than a few hundred pixels a line.
inline constexpr unsigned kMaxPixelSize = 4096;

// The most pixels a glyph image holds: any real glyph at kMaxPixelSize fits
// with room to spare; a font asking more is damaged or absurd, and refused.
inline constexpr std::uint64_t kMaxGlyphPixels = std::uint64_t{1} << 27;

// One glyph's lit pixels and where they sit against the pen.
struct GlyphImage {
  int width = 0;                  // columns of `lit`
  int height = 0;                 // rows of `lit`
  int left = 0;                   // columns from the pen position to column 0 (may be negative)
  int top = 0;                    // rows from the baseline up to the upper edge of row 0
  int advance = 0;                // pixels the pen moves on after this glyph
  std::vector<std::uint8_t> lit;  // width * height, row 0 (the top) first; 1 lit, 0 not
};

struct UnicodeFontMetrics {
  int ascender = 0;   // pixels from a line's top to its baseline
  int descender = 0;  // pixels from the baseline down to the line's bottom (>= 0)
  // Every glyph advances by the same amount (PSF, .hex at its cell, a
  // monospaced outline font); `cellWidth` is that advance. In other fonts
  // `cellWidth` is the widest advance the font states (0 when it states
  // none).
  bool monospaced = false;
  int cellWidth = 0;
};

struct UnicodeFontOptions {
  // Outline fonts: the pixel size (required). Bitmap fonts: the strike's
  // pixel height (without it, the font's first strike). PSF and .hex:
  // must be their height if given.
  std::optional<unsigned> size;
  // Fonts without a Unicode map: a character takes the glyph at the code
  // this charset gives it.
  Charset charset = Charset::kCp437;
};

class UnicodeFont {
 public:
  virtual ~UnicodeFont() = default;
  virtual const UnicodeFontMetrics& metrics() const = 0;
  // What was opened, for messages: e.g. "TrueType font DejaVu Sans, 24 px".
  virtual const std::string& description() const = 0;
  // The glyph the font maps `character` to, or nothing when it has none
  // (never the font's missing-glyph box). Throws ToolError "NAME: ..." (the
  // code point and FreeType's error string) when the glyph is there but
  // cannot be loaded or rendered.
  virtual std::optional<GlyphImage> glyph(char32_t character) = 0;
  // False when the font has no Unicode map and a character takes the glyph
  // at the code the charset gives it.
  virtual bool unicodeMapped() const = 0;
  // True for an outline font, which opens at any size up to kMaxPixelSize.
  virtual bool scalable() const = 0;
};

// Opens the font file `bytes` (gzip layer or not; PSF1/2, GNU Unifont
// .hex, or any format FreeType reads) named `name` in messages. Throws
// ToolError "NAME: cause" for what is not a font, cut short or damaged, or
// has no glyph at the size asked; a size over kMaxPixelSize is refused.
// FreeType fonts are checked at opening: a file shorter than its header
// says is "cut short", one FreeType cannot open "damaged", and one whose
// first glyphs with ink all render blank is refused as damaged.
std::unique_ptr<UnicodeFont> openUnicodeFont(std::string bytes, const std::string& name,
                                             const UnicodeFontOptions& options);

// "U+20AC", "U+1F600": how messages name a character (at least four digits).
std::string codePointText(char32_t character);

}  // namespace glyphray
