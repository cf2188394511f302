// The model's outline seen from above as an SVG drawing in millimetres, for
// cutters and drawing programs: the plate as one filled path, the text as
// another in front of it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "export/part_colours.h"
#include "export/scratch_file.h"
#include "platform/replacing_file.h"
#include "solid/mesh_piece.h"

namespace glyphray {

// Takes the rings one at a time and keeps none of them: each part's path
// data goes to a scratch file beside the output as it comes, and finish()
// writes the drawing, whose size is known only then, from those.
//
// Coordinates are written as given, x to the right and y negated so that up
// is up, as exact decimals (no exponent, no trailing zeros); the viewBox is
// the rings' bounding box in those coordinates and width and height the
// same in "mm", so one user unit is one millimetre.
class SvgWriter final : public OutlineSink {
 public:
  // Writes into `file` (its messages name the file's path), whose
  // commit() is the caller's: with the other outputs of a run, when all are
  // complete.
  explicit SvgWriter(ReplacingFile& file, PartColours colours = {});

  // Adds the ring to its part's path. A ring of fewer than three points,
  // which encloses nothing, is left out. Throws ToolError for a coordinate
  // that is not a finite number, or when the disk refuses the bytes.
  void ring(Part part, const std::vector<Point2>& ring) override;

  // Writes the drawing complete, ready for the file's commit(): the plate's path,
  // then the text's, each filled by the nonzero rule in its part's colour;
  // a part without a ring has no path. Throws ToolError; the destination stays
  // as it was. Called once.
  void finish();

 private:
  std::string path_;
  PartColours colours_;
  ReplacingFile& out_;
  std::array<std::unique_ptr<ScratchFile>, 2> paths_;  // by Part: path data
  bool empty_ = true;                                  // no point seen yet
  double minX_ = 0;
  double maxX_ = 0;
  double minY_ = 0;
  double maxY_ = 0;
};

}  // namespace glyphray
