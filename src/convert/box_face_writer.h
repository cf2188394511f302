// Box mode: every lit pixel a unit cube centred on (x, y), z from -0.5 to
// 0.5, made of triangle pairs. Front and back faces come with every lit
// pixel; the other faces only where the walk crosses a border between a lit
// and an unlit pixel, or the glyph's top or bottom edge, so that no face
// lies between two lit neighbours in one byte or one above the other.
//
// Horizontal runs are cut at byte borders: the lit flag starts clear in
// every byte, so a run crossing a border gets a closing side pair and an
// opening side pair in the same plane x = 8k + 0.5.
#pragma once

#include <cstdint>

#include "convert/pixel.h"
#include "output/rendered_line.h"
#include "output/template_formatter.h"
#include "output/text_channel.h"

namespace glyphray {

struct BoxFaceTemplates;

class BoxFaceWriter {
 public:
  explicit BoxFaceWriter(TextChannel& scene);

  // Lit event, before the walk sets the lit flag. `litFlag` is clear for a
  // byte's first pixel or after an unlit pixel: the run's left side. An
  // unlit pixel above (or none, in the first row): the top face.
  void litOpening(std::int16_t x, std::int16_t y, bool aboveLit, bool litFlag) {
    if (!litFlag) sidePair(x, y, -1);
    if (!aboveLit) upperPair(x, y);
  }

  // Lit event, where the other modes write their primitive.
  void frontAndBack(std::int16_t x, std::int16_t y);

  // Lit event, last: the glyph's bottom row closes its cubes from below.
  void litFinal(std::int16_t x, std::int16_t y) {
    if (y == 0) lowerPair(x, y);
  }

  // Unlit event, before the walk clears the lit flag: the right side of a
  // lit pixel to the left, and the bottom face of a lit pixel above.
  void unlit(std::int16_t x, std::int16_t y, bool aboveLit, bool litFlag) {
    if (litFlag) sidePair(x, y, -1);
    if (aboveLit) upperPair(x, y);
  }

  // After a byte's eighth pixel (`x` its column): a run that reaches the
  // byte's end gets its right side here.
  void endOfByte(std::int16_t x, std::int16_t y, bool litFlag) {
    if (litFlag) sidePair(x, y, 1);
  }

 private:
  // The side pair in the plane x + offset / 2 (offset -1: the left side,
  // 1: the right side).
  void sidePair(std::int16_t x, std::int16_t y, std::int32_t offset);
  // The pairs in the planes y + 0.5 and y - 0.5.
  void upperPair(std::int16_t x, std::int16_t y);
  void lowerPair(std::int16_t x, std::int16_t y);
  // A pair across the pixel's cell `c` in the plane y = plane / 2.
  void levelPair(const PreparedTemplate& first, const PreparedTemplate& second, const Cell& c,
                 std::int32_t plane);

  // Writes one triangle line: the corners (x, y) in order, given in halves
  // (the corner at x1 / 2, y1 / 2, ...), z in the template.
  void triangle(const PreparedTemplate& tmpl, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                std::int32_t y2, std::int32_t x3, std::int32_t y3);

  const BoxFaceTemplates& templates_;
  LineWriter lines_;
};

}  // namespace glyphray
