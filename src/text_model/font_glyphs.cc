/*
 * Adapts a Unicode font to the layout's glyph interface, copying an image's measures and moving
 * its pixels; a missing image stays a missing glyph.
 */
#include "text_model/font_glyphs.h"

namespace glyphray {

std::optional<GlyphPixels> FontGlyphs::glyphFor(char32_t character) {
  std::optional<GlyphImage> image = font_.glyph(character);
  if (!image) return std::nullopt;
  GlyphPixels pixels;
  pixels.width = image->width;
  pixels.height = image->height;
  pixels.left = image->left;
  pixels.top = image->top;
  pixels.advance = image->advance;
  pixels.lit = std::move(image->lit);
  return pixels;
}

}  // namespace glyphray
