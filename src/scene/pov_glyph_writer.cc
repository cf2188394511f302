#include "scene/pov_glyph_writer.h"

namespace glyphray {
namespace {

void putVector(TextOut& out, const SceneNumber* numbers) {
  out.put('<');
  out.put(numbers[0].text);
  out.put(", ");
  out.put(numbers[1].text);
  out.put(", ");
  out.put(numbers[2].text);
  out.put('>');
}

}  // namespace

std::string commentText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return out;
}

void PovGlyphWriter::glyphStart(const GlyphStart& glyph) {
  writing_ = wanted_.test(static_cast<std::size_t>(glyph.code));
  if (!writing_) return;
  out_.put("\n#declare ");
  out_.put(glyph.name);
  out_.put(" = object {");
  if (!glyph.comment.empty()) {
    out_.put("  // ");
    out_.put(commentText(glyph.comment));
  }
  out_.put("\n  union {\n");
}

void PovGlyphWriter::primitive(const ScenePrimitive& primitive) {
  if (!writing_) return;
  const SceneNumber* n = primitive.number.data();
  switch (primitive.kind) {
    case PrimitiveKind::kSphere:
      out_.put("    sphere { ");
      putVector(out_, n);
      out_.put(", ");
      out_.put(n[3].text);
      out_.put(" }\n");
      break;
    case PrimitiveKind::kDot:
      // The scene language's Sphere is the unit sphere, moved and scaled in
      // the order the line gives.
      out_.put("    sphere { <0, 0, 0>, 1 ");
      if (primitive.scaleFirst) {
        out_.put("scale ");
        putVector(out_, n);
        out_.put(" translate ");
        putVector(out_, n + 3);
      } else {
        out_.put("translate ");
        putVector(out_, n + 3);
        out_.put(" scale ");
        putVector(out_, n);
      }
      out_.put(" }\n");
      break;
    case PrimitiveKind::kSquare:
    case PrimitiveKind::kBoxFace:
      out_.put("    triangle { ");
      putVector(out_, n);
      out_.put(", ");
      putVector(out_, n + 3);
      out_.put(", ");
      putVector(out_, n + 6);
      out_.put(" }\n");
      break;
  }
}

void PovGlyphWriter::glyphEnd(const GlyphEnd& glyph) {
  if (!writing_) return;
  out_.put("  }\n  scale ");
  putVector(out_, glyph.scale.data());
  out_.put("\n  pigment { color ");
  out_.put(glyph.color);
  out_.put(" }\n}\n");
  writing_ = false;
}

void PovIncludeWriter::header(const SceneHeader& header) {
  out_.put("// POV-Ray 3.7 include made by glyphscene from ");
  out_.put(commentText(sceneName_));
  out_.put(":\n// one object Char_XX per character of the font, 10 units high.\n// ");
  out_.put(commentText(header.firstLine));
  out_.put("\n// ");
  out_.put(commentText(header.secondLine));
  out_.put("\n");
  out_.put(kRedFallback);
}

void PovIncludeWriter::finish(const SceneSummary& /*summary*/) {
  out_.drain();
}

}  // namespace glyphray
