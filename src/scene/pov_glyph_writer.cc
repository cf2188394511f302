#include "scene/pov_glyph_writer.h"

#include <algorithm>
#include <cstring>

namespace glyphray {
namespace {

// Appends short pieces at `at`; a primitive's line is built in one reserved
// stretch of the output, a byte at a time, since its pieces are a few bytes
// each.
char* append(char* at, std::string_view text) {
  for (char c : text) *at++ = c;
  return at;
}

char* appendVector(char* at, const SceneNumber* numbers) {
  *at++ = '<';
  at = append(at, numbers[0].text);
  *at++ = ',';
  at = append(at, numbers[1].text);
  *at++ = ',';
  at = append(at, numbers[2].text);
  *at++ = '>';
  return at;
}

// A primitive's number in one fixed-size move (see kPrimitiveTextReadable);
// the bytes past its text are overwritten by what follows.
char* appendNumber(char* at, const SceneNumber& number) {
  std::memcpy(at, number.text.data(), kPrimitiveTextReadable);
  return at + number.text.size();
}

char* appendPrimitiveVector(char* at, const SceneNumber* numbers) {
  *at++ = '<';
  at = appendNumber(at, numbers[0]);
  *at++ = ',';
  at = appendNumber(at, numbers[1]);
  *at++ = ',';
  at = appendNumber(at, numbers[2]);
  *at++ = '>';
  return at;
}

// A triangle's line at `at`, corner by corner, `number(i)` giving the
// primitive's number i (x, y, z of each corner); returns its end.
// (Corners spelled out: each number's place is then known when compiled.)
template <typename Number>
char* writeTriangle(char* at, Number number) {
  const auto corner = [&at](const SceneNumber& x, const SceneNumber& y, const SceneNumber& z,
                            const char(&after)[4]) {
    at = appendNumber(at, x);
    *at++ = ',';
    at = appendNumber(at, y);
    *at++ = ',';
    at = appendNumber(at, z);
    std::memcpy(at, after, 3);
    at += 3;
  };
  std::memcpy(at, "    triangle{<", 14);
  at += 14;
  corner(number(0), number(1), number(2), ">,<");
  corner(number(3), number(4), number(5), ">,<");
  corner(number(6), number(7), number(8), ">}\n");
  return at;
}

// The longest triangle line: five-byte numbers (a field of the scene file
// each) and the room appendNumber's last move takes past its end.
constexpr std::size_t kLongestTriangle = 14 + 9 * 5 + 6 + 3 * 3 + kPrimitiveTextReadable;

// A primitive's line at `at`, as POV-Ray 3.7 writes the same object;
// returns its end.
char* writePrimitive(char* at, const ScenePrimitive& primitive) {
  const SceneNumber* n = primitive.number.data();
  switch (primitive.kind) {
    case PrimitiveKind::kSphere:
      at = append(at, "    sphere{");
      at = appendPrimitiveVector(at, n);
      *at++ = ',';
      at = appendNumber(at, n[3]);
      break;
    case PrimitiveKind::kDot:
      // The scene language's Sphere is the unit sphere, moved and scaled in
      // the order the line gives.
      at = append(at, "    sphere{<0,0,0>,1 ");
      at = append(at, primitive.scaleFirst ? "scale" : "translate");
      at = appendPrimitiveVector(at, primitive.scaleFirst ? n : n + 3);
      at = append(at, primitive.scaleFirst ? " translate" : " scale");
      at = appendPrimitiveVector(at, primitive.scaleFirst ? n + 3 : n);
      break;
    case PrimitiveKind::kSquare:
    case PrimitiveKind::kBoxFace:
      return writeTriangle(at, [n](std::size_t i) -> const SceneNumber& { return n[i]; });
  }
  return append(at, "}\n");
}

void putVector(TextOut& out, const SceneNumber* numbers) {
  char* start = out.reserve(TextOut::kLargestPiece);
  out.advance(static_cast<std::size_t>(appendVector(start, numbers) - start));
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
  primitives(&primitive, 1);
}

void PovGlyphWriter::primitives(const ScenePrimitive* run, std::size_t count) {
  if (!writing_) return;
  for (const ScenePrimitive* primitive = run; primitive != run + count; ++primitive) {
    // Numbers are short (a field of the scene file each), so a line fits the
    // reserved stretch with room to spare.
    char* const start = out_.reserve(TextOut::kLargestPiece);
    out_.advance(static_cast<std::size_t>(writePrimitive(start, *primitive) - start));
  }
}

void PovGlyphWriter::boxFaces(const BoxFaceLine* run, std::size_t count) {
  if (!writing_) return;
  // Lines are gathered a reserved stretch at a time, as many as it holds.
  constexpr std::size_t kLinesPerStretch = TextOut::kLargestPiece / kLongestTriangle;
  for (const BoxFaceLine* line = run; line != run + count;) {
    const BoxFaceLine* const end =
        line + std::min(kLinesPerStretch, static_cast<std::size_t>(run + count - line));
    char* const start = out_.reserve(TextOut::kLargestPiece);
    char* at = start;
    for (; line != end; ++line) {
      at = writeTriangle(at, [line](std::size_t i) -> const SceneNumber& {
        return i % 3 == 2 ? line->shape->z[i / 3] : *line->xy[i / 3 * 2 + i % 3];
      });
    }
    out_.advance(static_cast<std::size_t>(at - start));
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
