// The walk over one glyph's pixels, row by row from the top, each row left
// to right, whole bytes at a time for as long as the column is below
// X-size (so the surplus pixels of a row's last byte are visited too).
//
// Coordinates: x counts columns from 1 at the left edge; y is Y-size - 1
// for the top row down to 0 for the bottom row. Each pixel raises a lit or
// an unlit event, and every byte ends with an end-of-byte event; the mode's
// primitive lines and the preview cells are written on them as soon as the
// pixel is visited. Only two rows are held: the one just read and the one
// above it.
//
// Primitive lines of the three simple modes, per lit pixel (x, y):
//   Spheres  SPHERE <x y 0> 0.5 END_SPHERE
//   Squares  two triangles covering the unit square around (x, y), z = 0
//   Dots     a unit sphere flattened to 0.5 x 0.5 x 0.01 and then moved to
//            (x, y); scaling first keeps the move itself unscaled
// Boxes are the BoxFaceWriter's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "convert/box_face_writer.h"
#include "convert/font_reader.h"
#include "convert/pixel.h"
#include "convert/preview_writer.h"
#include "output/rendered_line.h"
#include "output/text_channel.h"

namespace glyphray {

class GlyphWalker {
 public:
  // Walks glyphs of the given sizes, read from `reader` in rows of
  // `rowLength` bytes, writing the primitive lines to `scene` and the cells
  // to `preview`. `zeroRow` is the row above every glyph's top row.
  GlyphWalker(PixelMode mode, std::int16_t xSize, std::int16_t ySize, std::int16_t rowLength,
              std::span<const std::uint8_t> zeroRow, FontReader& reader, TextChannel& scene,
              PreviewWriter& preview);

  // Reads the next glyph's Y-size rows and writes its primitive lines and
  // its preview rows and dash line. A row shorter than ceil(X-size / 8)
  // bytes raises "Illegal function call" once the bytes that exist have
  // been walked, with the preview row left open.
  void walkGlyph();

 private:
  template <class Pixels>
  void walk(Pixels& pixels);

  PixelMode mode_;
  std::int16_t xSize_;
  std::int16_t ySize_;
  std::vector<std::uint8_t> zeroRow_;
  FontReader& reader_;
  PreviewWriter& preview_;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> previous_;
  BoxFaceWriter boxes_;
  LineWriter lines_;
};

}  // namespace glyphray
