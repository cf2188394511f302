/*
 * Finds the bounding box of the lit pixels of a laid-out text. It first boxes each glyph in the
 * table, then joins those boxes shifted to their placements, so repeated characters cost no new
 * pixel scan. Glyphs without a lit pixel are skipped, and if nothing is lit the box stays as
 * default-constructed.
 */
#include "text_model/text_model.h"

#include <algorithm>

namespace glyphray {

PixelBox TextModel::litBox() const {
  // Each glyph's own box of lit pixels, found once however often it is used.
  std::vector<PixelBox> inked(glyphs.size());
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    const GlyphPixels& glyph = glyphs[g];
    PixelBox& box = inked[g];
    for (int row = 0; row < glyph.height; ++row) {
      for (int column = 0; column < glyph.width; ++column) {
        if (!glyph.at(column, row)) continue;
        const long x = glyph.left + column;
        // Rows count down while y grows up: with top 7, row 0 covers y from 6 to 7. The upper
        // bounds are exclusive, hence the + 1 below.
        const long y = glyph.top - 1 - row;
        if (box.empty()) {
          box = {x, y, x + 1, y + 1};
        } else {
          box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1),
                 std::max(box.y1, y + 1)};
        }
      }
    }
  }
  PixelBox all;
  for (const Placement& placement : placements) {
    const PixelBox& box = inked[placement.glyph];
    if (box.empty()) continue;
    const PixelBox placed = {box.x0 + placement.x, box.y0 + placement.y, box.x1 + placement.x,
                             box.y1 + placement.y};
    if (all.empty()) {
      all = placed;
    } else {
      all = {std::min(all.x0, placed.x0), std::min(all.y0, placed.y0), std::max(all.x1, placed.x1),
             std::max(all.y1, placed.y1)};
    }
  }
  return all;
}

}  // namespace glyphray
