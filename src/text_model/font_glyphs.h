// The glyphs of a font opened for Unicode text, as a layout takes them.
#pragma once

#include "font_import/unicode_font.h"
#include "text_model/layout.h"

namespace glyphray {

class FontGlyphs : public GlyphSource {
 public:
  explicit FontGlyphs(UnicodeFont& font) : font_(font) {}
  std::optional<GlyphPixels> glyphFor(char32_t character) override;
  int ascender() const override { return font_.metrics().ascender; }
  int descender() const override { return font_.metrics().descender; }
  bool monospaced() const override { return font_.metrics().monospaced; }

 private:
  UnicodeFont& font_;
};

}  // namespace glyphray
