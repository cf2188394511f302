// The lit pixels of one group of characters on a grid of eighths of a
// pixel, with a connector wherever two pixels touch only at a corner, and
// the boundary rings of what is filled.
//
// A connector is a square post a quarter pixel wide centred on the shared
// corner, so that pixels joined at a corner form one solid whose surface
// is a manifold. Coordinates are units of 1/8 pixel in the text's frame (x
// right, y up): pixel (x, y) covers [8x, 8x + 8] x [8y, 8y + 8].
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "text_model/text_model.h"

namespace glyphray {

using UnitPoint = std::array<long, 2>;

struct FineRing {
  // Corners only (no point on a straight run between two others), no
  // repeated first point. Filled cells lie on the left: outer boundaries
  // run counter-clockwise, holes clockwise.
  std::vector<UnitPoint> points;
  int solid = 0;  // the 4-connected filled component on its left
  int gap = 0;    // the empty component on its right; 0 is the outside
  bool outer = false;
};

class FineRegion {
 public:
  // Room for the pixels of `box` (not empty); all unlit.
  explicit FineRegion(const PixelBox& box);

  // Lights pixel (x, y), which lies inside the box.
  void light(long x, long y);

  // Lights the lit pixels of `glyph` placed with its pen at (x, y).
  void lightGlyph(const GlyphPixels& glyph, long x, long y);

  // Adds the connectors and traces the rings. Solids are numbered from 0
  // and gaps from 1 (0 is the outside), each in one run of ids. Each solid
  // has exactly one outer ring; each gap but the outside is bounded by
  // exactly one hole ring of a solid.
  void trace();

  const std::vector<FineRing>& rings() const { return rings_; }
  int solids() const { return solids_; }
  int gaps() const { return gaps_; }
  // How many corners got a connector.
  long connectors() const { return connectors_; }

 private:
  bool filled(long i, long j) const;
  long unitX(long gridLine) const;
  long unitY(long gridLine) const;

  PixelBox box_;
  long width_;  // pixels, one of empty border on each side included
  long height_;
  std::vector<std::uint8_t> lit_;
  long fineWidth_;
  long fineHeight_;
  std::vector<std::uint8_t> fine_;
  std::vector<FineRing> rings_;
  int solids_ = 0;
  int gaps_ = 0;
  long connectors_ = 0;
};

}  // namespace glyphray
