// The glyphs of a scene file written by glyphray, as a layout takes them:
// TEXT's characters become font codes through a charset, and each code's
// object gives back the pixels it was made of, whatever its mode.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "base/charset.h"
#include "scene_file/scene_reader.h"
#include "text_model/layout.h"

namespace glyphray {

// The codes `lines` need in `charset`. Throws ToolError "TEXT: ..." naming
// every character that has no code there, in one message.
std::bitset<256> codesOf(const std::vector<TextLine>& lines, Charset charset);

// The codes `lines` have in either charset: what a SceneGlyphs should
// collect so that charsetHint() can tell which set the font was made in.
std::bitset<256> codesInEitherCharset(const std::vector<TextLine>& lines);

// Collects, while a scene file is read, the pixels of the objects whose
// codes are wanted; then serves them as glyphs. Each glyph's cell is X-size
// by Y-size pixels with its baseline at the bottom, and it advances by
// X-size. A glyph with more primitives than its cell could have made is
// refused ("FILE:LINE: ..."), so that memory stays bounded by the font.
class SceneGlyphs : public SceneVisitor, public GlyphSource {
 public:
  SceneGlyphs(std::string sceneName, const std::bitset<256>& wanted, Charset charset)
      : sceneName_(std::move(sceneName)), wanted_(wanted), charset_(charset) {}

  void header(const SceneHeader& header) override { header_ = header; }
  void glyphStart(const GlyphStart& glyph) override;
  void primitive(const ScenePrimitive& primitive) override;
  void boxFaces(const BoxFaceLine* run, std::size_t count) override;
  void glyphEnd(const GlyphEnd& glyph) override;
  // Throws ToolError when the file declares no character at all.
  void finish(const SceneSummary& summary) override;

  std::optional<GlyphPixels> glyphFor(char32_t character) override;
  int ascender() const override { return header_.ySize; }
  int descender() const override { return 0; }
  bool monospaced() const override { return true; }

  // Whether the code `charset` gives `character` has an object with a lit
  // pixel (and was among the codes wanted).
  bool showsIn(Charset charset, char32_t character) const;

  PixelMode mode() const { return mode_; }
  bool dotsScaledFirst() const { return dotsScaledFirst_; }
  const SceneHeader& sceneHeader() const { return header_; }

 private:
  void countPrimitive(PrimitiveKind kind, long line);
  void add(double x, double y);

  std::string sceneName_;
  std::bitset<256> wanted_;
  Charset charset_;
  SceneHeader header_;
  PixelMode mode_ = PixelMode::kBoxes;
  bool dotsScaledFirst_ = true;
  bool sawDot_ = false;
  int current_ = -1;  // the code whose pixels are being collected, or -1
  long primitivesInGlyph_ = 0;
  std::bitset<256> declared_;
  std::vector<std::vector<std::array<int, 2>>> pixels_ =
      std::vector<std::vector<std::array<int, 2>>>(256);  // (x, y) as the file numbers them
};

// A hint for a scene file whose font was made with the other charset: when
// a character that `layout` misses would show through the other one,
// "was the font made with --charset latin1? give the same --charset here";
// else empty.
std::string charsetHint(const Layout& layout, const SceneGlyphs& glyphs, Charset charset);

}  // namespace glyphray
