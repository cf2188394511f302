#include "convert/glyph_walker.h"

#include <algorithm>
#include <utility>

#include "convert/failure_locations.h"
#include "output/rendered_line.h"

namespace glyphray {

namespace {

// Each primitive line: its template and the fixed text that ends it.
struct PrimitiveTemplates {
  PreparedTemplate sphere{"          SPHERE <## ## 0> 0.5"};
  LineEnding sphereEnding{" END_SPHERE"};
  PreparedTemplate square{"          TRIANGLE <###.# ###.# 0> <###.# ###.# 0> <###.# ###.# 0>"};
  LineEnding squareEnding{" END_TRIANGLE"};
  PreparedTemplate dot{"          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE<## ## 0>"};
  LineEnding dotEnding{" END_QUADRIC"};
};

const PrimitiveTemplates& primitiveTemplates() {
  static const PrimitiveTemplates kTemplates;
  return kTemplates;
}

// The events of the walk as each mode answers them. A lit event runs
// litOpening, sets the lit flag and writes the preview cell, then runs
// litPrimitive and litFinal; an unlit event runs `unlit` before the flag is
// cleared. `litFlag` is the flag as the previous pixel of the byte left it.
// The walk is instantiated per mode so that these calls inline.

// Modes whose only answer is a primitive on the lit event.
struct LitOnly {
  void litOpening(std::int16_t, std::int16_t, bool, bool) {}
  void litFinal(std::int16_t, std::int16_t) {}
  void unlit(std::int16_t, std::int16_t, bool, bool) {}
  void endOfByte(std::int16_t, std::int16_t, bool) {}
};

// Spheres and dots: one line at the pixel's x and y, which are integers.
struct CentredAtPixel : LitOnly {
  LineWriter& lines;
  const PreparedTemplate& line;
  const LineEnding& ending;
  void litPrimitive(std::int16_t x, std::int16_t y) {
    const std::int32_t at[] = {inHalves(x), inHalves(y)};
    lines.writeLine(line, at, TemplateValue::Kind::kInt16, ending, location::kPrimitiveTemplate);
  }
};

// The corners are singles: x - 0.5 and the like, exact in halves.
struct Squares : LitOnly {
  LineWriter& lines;
  const PreparedTemplate& line;
  const LineEnding& ending;
  void litPrimitive(std::int16_t x, std::int16_t y) {
    const Cell c = cellOf(x, y);
    // Both triangles share the diagonal from bottom left to top right.
    const std::int32_t first[] = {c.left, c.bottom, c.right, c.top, c.right, c.bottom};
    lines.writeLine(line, first, TemplateValue::Kind::kSingle, ending,
                    location::kPrimitiveTemplate);
    const std::int32_t second[] = {c.left, c.bottom, c.right, c.top, c.left, c.top};
    lines.writeLine(line, second, TemplateValue::Kind::kSingle, ending,
                    location::kPrimitiveTemplate);
  }
};

struct Boxes {
  BoxFaceWriter& faces;
  void litOpening(std::int16_t x, std::int16_t y, bool aboveLit, bool litFlag) {
    faces.litOpening(x, y, aboveLit, litFlag);
  }
  void litPrimitive(std::int16_t x, std::int16_t y) { faces.frontAndBack(x, y); }
  void litFinal(std::int16_t x, std::int16_t y) { faces.litFinal(x, y); }
  void unlit(std::int16_t x, std::int16_t y, bool aboveLit, bool litFlag) {
    faces.unlit(x, y, aboveLit, litFlag);
  }
  void endOfByte(std::int16_t x, std::int16_t y, bool litFlag) { faces.endOfByte(x, y, litFlag); }
};

}  // namespace

GlyphWalker::GlyphWalker(PixelMode mode, std::int16_t xSize, std::int16_t ySize,
                         std::int16_t rowLength, std::span<const std::uint8_t> zeroRow,
                         FontReader& reader, TextChannel& scene, PreviewWriter& preview)
    : mode_(mode),
      xSize_(xSize),
      ySize_(ySize),
      zeroRow_(zeroRow.begin(), zeroRow.end()),
      reader_(reader),
      preview_(preview),
      row_(static_cast<std::size_t>(rowLength), 0),
      previous_(static_cast<std::size_t>(rowLength), 0),
      boxes_(scene),
      lines_(scene) {}

void GlyphWalker::walkGlyph() {
  const PrimitiveTemplates& lines = primitiveTemplates();
  switch (mode_) {
    case PixelMode::kSpheres: {
      CentredAtPixel pixels{{}, lines_, lines.sphere, lines.sphereEnding};
      walk(pixels);
      return;
    }
    case PixelMode::kSquares: {
      Squares pixels{{}, lines_, lines.square, lines.squareEnding};
      walk(pixels);
      return;
    }
    case PixelMode::kDots: {
      CentredAtPixel pixels{{}, lines_, lines.dot, lines.dotEnding};
      walk(pixels);
      return;
    }
    case PixelMode::kBoxes: {
      Boxes pixels{boxes_};
      walk(pixels);
      return;
    }
  }
}

template <class Pixels>
void GlyphWalker::walk(Pixels& pixels) {
  std::copy(zeroRow_.begin(), zeroRow_.end(), previous_.begin());
  for (std::int16_t y = static_cast<std::int16_t>(ySize_ - 1); y >= 0; --y) {
    std::int16_t x = 0;
    // Every row is read, whatever X-size is, so that the next glyph starts
    // where this one ends.
    reader_.readRow(row_);
    std::size_t byteIndex = 0;
    while (x < xSize_) {
      ++byteIndex;
      if (byteIndex > row_.size()) {
        raiseFailure(FailureCode::kIllegalFunctionCall, location::kTakeRowByte);
      }
      const unsigned current = row_[byteIndex - 1];
      const unsigned above = previous_[byteIndex - 1];
      bool litFlag = false;
      for (unsigned mask = 0x80; mask != 0; mask >>= 1) {
        ++x;
        const bool aboveLit = (above & mask) != 0;
        if ((current & mask) != 0) {
          pixels.litOpening(x, y, aboveLit, litFlag);
          litFlag = true;
          preview_.litCell();
          pixels.litPrimitive(x, y);
          pixels.litFinal(x, y);
        } else {
          pixels.unlit(x, y, aboveLit, litFlag);
          litFlag = false;
          preview_.unlitCell();
        }
      }
      pixels.endOfByte(x, y, litFlag);
    }
    std::swap(row_, previous_);
    preview_.endRow();
  }
  preview_.endGlyph(xSize_);
}

}  // namespace glyphray
