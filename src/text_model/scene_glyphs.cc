/*
 * Recovers glyph bitmaps from the primitives of a scene. While the scene is read, callbacks gather
 * pixel coordinates per code: the start of a glyph selects the code, its primitives add pixels,
 * and its end marks the code as declared. The header has to arrive before them, since its cell
 * size limits the number of primitives and later shapes the bitmaps. The set of wanted codes is
 * built from the text beforehand, and the charset hint is worked out from a finished layout.
 */
#include "text_model/scene_glyphs.h"

#include <algorithm>
#include <cmath>

#include "base/tool_error.h"

namespace glyphray {
namespace {

// The most primitive lines one lit pixel makes in each mode: a box has six
// faces of two triangles, a square two triangles.
long primitivesPerPixel(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::kBoxFace:
      return 12;
    case PrimitiveKind::kSquare:
      return 2;
    case PrimitiveKind::kSphere:
    case PrimitiveKind::kDot:
      return 1;
  }
  return 1;
}

PixelMode modeOf(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::kSphere:
      return PixelMode::kSpheres;
    case PrimitiveKind::kSquare:
      return PixelMode::kSquares;
    case PrimitiveKind::kDot:
      return PixelMode::kDots;
    case PrimitiveKind::kBoxFace:
      return PixelMode::kBoxes;
  }
  return PixelMode::kBoxes;
}

}  // namespace

std::bitset<256> codesOf(const std::vector<TextLine>& lines, Charset charset) {
  std::bitset<256> codes;
  std::string unknown;
  std::vector<char32_t> named;
  for (const TextLine& line : lines) {
    for (const TextCharacter& at : line) {
      if (std::optional<std::uint8_t> code = codeOf(charset, at.character)) {
        codes.set(*code);
        continue;
      }
      // A repeated unknown character is named once, at its first place. The error waits until all
      // lines are read so that it can list them together.
      if (std::find(named.begin(), named.end(), at.character) != named.end()) continue;
      named.push_back(at.character);
      if (!unknown.empty()) unknown += ", ";
      unknown += describeCharacter(at.character) + " at line " + std::to_string(at.line) +
                 ", column " + std::to_string(at.column);
    }
  }
  if (!named.empty()) {
    throw ToolError(std::string("TEXT: ") + (named.size() == 1 ? "a character" : "characters") +
                    " with no code in " + std::string(charsetName(charset)) + ": " + unknown);
  }
  return codes;
}

// A character may set two codes: U+00E9 is 0x82 in CP437 and 0xE9 in Latin-1.
std::bitset<256> codesInEitherCharset(const std::vector<TextLine>& lines) {
  std::bitset<256> codes;
  for (const TextLine& line : lines) {
    for (const TextCharacter& at : line) {
      for (Charset charset : {Charset::kCp437, Charset::kLatin1}) {
        if (std::optional<std::uint8_t> code = codeOf(charset, at.character)) codes.set(*code);
      }
    }
  }
  return codes;
}

bool SceneGlyphs::showsIn(Charset charset, char32_t character) const {
  const std::optional<std::uint8_t> code = codeOf(charset, character);
  // The pixel test also rules out codes that were declared but not wanted, as their pixels were
  // not collected.
  return code && declared_.test(*code) && !pixels_[*code].empty();
}

std::string charsetHint(const Layout& layout, const SceneGlyphs& glyphs, Charset charset) {
  const Charset other = charset == Charset::kCp437 ? Charset::kLatin1 : Charset::kCp437;
  for (const MissingGlyph& missing : layout.missing) {
    if (glyphs.showsIn(other, missing.at.character)) {
      return "was the font made with --charset " + std::string(charsetName(other)) +
             "? give the same --charset here";
    }
  }
  return "";
}

void SceneGlyphs::glyphStart(const GlyphStart& glyph) {
  // With -1, add() drops the pixels of an unwanted glyph, though its primitives are still counted
  // against the limit.
  current_ = wanted_.test(static_cast<std::size_t>(glyph.code)) ? glyph.code : -1;
  primitivesInGlyph_ = 0;
  // A later declaration under the same name replaces the earlier one, as it
  // does in the ray tracer.
  if (current_ >= 0) pixels_[static_cast<std::size_t>(current_)].clear();
}

void SceneGlyphs::countPrimitive(PrimitiveKind kind, long line) {
  ++primitivesInGlyph_;
  // A byte holds 8 pixels, so a cell of 16 bytes has 128 and allows 1536 box triangles, 256 square
  // triangles or 128 spheres. Callers count before they add, so the limit is enforced before a
  // pixel is stored.
  const long most = static_cast<long>(header_.bytesPerChar) * 8 * primitivesPerPixel(kind);
  if (primitivesInGlyph_ > most) {
    throw ToolError(sceneName_ + ":" + std::to_string(line) +
                    ": more primitives in one object than its cell of " +
                    std::to_string(header_.bytesPerChar) + " bytes can make (" +
                    std::to_string(most) + ")");
  }
}

void SceneGlyphs::add(double x, double y) {
  if (current_ < 0) return;
  // Rounding absorbs small errors from decimal numbers and from the half-pixel shifts of the
  // callers.
  pixels_[static_cast<std::size_t>(current_)].push_back(
      {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
}

void SceneGlyphs::primitive(const ScenePrimitive& primitive) {
  {
    mode_ = modeOf(primitive.kind);
    countPrimitive(primitive.kind, primitive.line);
    const SceneNumber* n = primitive.number.data();
    switch (primitive.kind) {
      case PrimitiveKind::kSphere:
        add(n[0].value, n[1].value);
        break;
      case PrimitiveKind::kDot:
        // The first dot of the scene decides the order of scaling reported; later dots leave it
        // alone.
        if (!sawDot_) dotsScaledFirst_ = primitive.scaleFirst;
        sawDot_ = true;
        add(n[3].value, n[4].value);
        break;
      case PrimitiveKind::kSquare:
        // A square's first triangle spans its pixel's whole cell.
        if (!primitive.secondOfPair) {
          // Pixel 3 spans 2.5 to 3.5, so the smallest corner plus 0.5 gives 3 whichever corner the
          // triangle starts with.
          add(std::min({n[0].value, n[3].value, n[6].value}) + 0.5,
              std::min({n[1].value, n[4].value, n[7].value}) + 0.5);
        }
        break;
      case PrimitiveKind::kBoxFace:
        // Every lit pixel has exactly one front face; its first triangle
        // starts at the pixel's lower left corner.
        if (primitive.face == BoxFace::kFront && !primitive.secondOfPair) {
          add(n[0].value + 0.5, n[1].value + 0.5);
        }
        break;
    }
  }
}

// Handles a run of box faces by the same counting and corner rules as the kBoxFace case of
// primitive(), so a change to one has to be made in the other.
void SceneGlyphs::boxFaces(const BoxFaceLine* run, std::size_t count) {
  mode_ = PixelMode::kBoxes;
  for (std::size_t i = 0; i < count; ++i) {
    const BoxFaceLine& line = run[i];
    countPrimitive(PrimitiveKind::kBoxFace, line.line);
    if (line.shape->face == BoxFace::kFront && !line.shape->secondOfPair) {
      add(line.xy[0]->value + 0.5, line.xy[1]->value + 0.5);
    }
  }
}

void SceneGlyphs::glyphEnd(const GlyphEnd& glyph) {
  // Set for unwanted codes as well. glyphFor() then serves them as blank cells with the right
  // advance, so the wanted set has to hold every code whose pixels matter.
  declared_.set(static_cast<std::size_t>(glyph.code));
  current_ = -1;
}

void SceneGlyphs::finish(const SceneSummary& summary) {
  if (summary.glyphs == 0) {
    throw ToolError(sceneName_ +
                    ": declares no character: glyphray stopped before the first one (it "
                    "reads a key before each character; run it as `yes | glyphray -3 NAME`)");
  }
}

std::optional<GlyphPixels> SceneGlyphs::glyphFor(char32_t character) {
  const std::optional<std::uint8_t> code = codeOf(charset_, character);
  if (!code || !declared_.test(*code)) return std::nullopt;
  const std::vector<std::array<int, 2>>& pixels = pixels_[*code];
  // The cell, grown to take any pixel the file puts outside it. x counts
  // from 1 at the cell's left edge, y from 0 at its bottom row.
  int minX = 1, maxX = header_.xSize, minY = 0, maxY = header_.ySize - 1;
  for (const auto& p : pixels) {
    minX = std::min(minX, p[0]);
    maxX = std::max(maxX, p[0]);
    minY = std::min(minY, p[1]);
    maxY = std::max(maxY, p[1]);
  }
  GlyphPixels glyph;
  // For a cell of 8 by 16 with no pixel outside, left is 0, width 8, and top and height 16. A
  // pixel at x = 0 makes left -1 and width 9, while the advance stays 8.
  glyph.left = minX - 1;
  glyph.width = maxX - minX + 1;
  glyph.top = maxY + 1;
  glyph.height = maxY - minY + 1;
  glyph.advance = header_.xSize;
  glyph.lit.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height),
                   0);
  for (const auto& p : pixels) {
    const int column = p[0] - minX;
    // Rows count down from the top while y counts up, so a pixel at maxY lands in row 0.
    const int row = maxY - p[1];
    glyph.lit[static_cast<std::size_t>(row * glyph.width + column)] = 1;
  }
  return glyph;
}

}  // namespace glyphray
