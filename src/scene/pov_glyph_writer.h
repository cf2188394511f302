// The POV-Ray 3.7 form of the scene file's declared objects.
//
// DECLARE Char_XX = OBJECT UNION ... END_UNION SCALE <a b c> COLOR Red
// END_OBJECT becomes
//   #declare Char_XX = object { union { ... } scale <a, b, c> pigment { color Red } }
// with every primitive translated into the same POV-Ray primitive, its
// numbers written as the scene file writes them.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "scene/text_out.h"
#include "scene_file/scene_reader.h"

namespace glyphray {

// Writes the declarations of the glyphs whose code is in `wanted`; the
// writers of whole files add what comes before and after them.
class PovGlyphWriter : public SceneVisitor {
 public:
  PovGlyphWriter(TextOut& out, const std::bitset<256>& wanted) : out_(out), wanted_(wanted) {}

  void glyphStart(const GlyphStart& glyph) override;
  void primitive(const ScenePrimitive& primitive) override;
  void primitives(const ScenePrimitive* run, std::size_t count) override;
  void boxFaces(const BoxFaceLine* run, std::size_t count) override;
  void glyphEnd(const GlyphEnd& glyph) override;

 private:
  TextOut& out_;
  std::bitset<256> wanted_;
  bool writing_ = false;
};

// The lines that let a POV-Ray scene use the declarations without
// colors.inc: Red as colors.inc declares it, unless the scene already has it.
inline constexpr std::string_view kRedFallback =
    "#ifndef (Red)\n  #declare Red = rgb <1, 0, 0>;\n#end\n";

// `text` for a "//" comment: printable ASCII as it is, other bytes as "?".
std::string commentText(std::string_view text);

// The .inc: the whole font, every declared object under its own name,
// after a header of its own.
class PovIncludeWriter : public PovGlyphWriter {
 public:
  PovIncludeWriter(TextOut& out, std::string sceneName)
      : PovGlyphWriter(out, std::bitset<256>().set()),
        out_(out),
        sceneName_(std::move(sceneName)) {}

  void header(const SceneHeader& header) override;
  void finish(const SceneSummary& summary) override;

 private:
  TextOut& out_;
  std::string sceneName_;
};

}  // namespace glyphray
