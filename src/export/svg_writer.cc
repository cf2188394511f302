#include "export/svg_writer.h"

#include <algorithm>
#include <cmath>

#include "base/tool_error.h"
#include "export/decimal_text.h"

namespace glyphray {
namespace {

// The drawing: an <svg> element sized in millimetres with a viewBox of the
// same numbers, then one <path> per part, plate first so that the text is
// drawn over it. Each ring is a subpath "M x y L x y ... Z"; outer rings run
// counter-clockwise and holes clockwise as seen from above, which the
// negated y turns round on the page, and the nonzero rule fills exactly the
// footprint either way.
constexpr std::string_view kSvgStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
constexpr std::string_view kSvgEnd = "</svg>\n";

// Drawn in this order.
constexpr std::array<Part, 2> kDrawOrder = {Part::kPlate, Part::kText};

const char* idOf(Part part) {
  return part == Part::kText ? "text" : "plate";
}

}  // namespace

SvgWriter::SvgWriter(ReplacingFile& file, PartColours colours)
    : path_(file.path()), colours_(colours), out_(file) {}

void SvgWriter::ring(Part part, const std::vector<Point2>& ring) {
  for (const Point2& point : ring) {
    if (!std::isfinite(point[0]) || !std::isfinite(point[1])) {
      throw ToolError(path_ + ": a ring has a coordinate that is not a finite number");
    }
  }
  if (ring.size() < 3) return;
  std::unique_ptr<ScratchFile>& data = paths_[static_cast<std::size_t>(part)];
  if (!data) data = std::make_unique<ScratchFile>(path_);

  std::string text = data->size() == 0 ? "M " : "\nM ";
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double x = ring[i][0];
    const double y = ring[i][1];
    if (empty_) {
      minX_ = maxX_ = x;
      minY_ = maxY_ = y;
      empty_ = false;
    }
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
    if (i == 1) text += " L ";
    if (i > 1) text += ' ';
    appendDecimal(text, x);
    text += ' ';
    appendDecimal(text, -y);
  }
  text += " Z";
  data->append(text);
}

void SvgWriter::finish() {
  const double width = maxX_ - minX_;
  const double height = maxY_ - minY_;
  std::string text(kSvgStart);
  text += " width=\"";
  appendDecimal(text, width);
  text += "mm\" height=\"";
  appendDecimal(text, height);
  text += "mm\" viewBox=\"";
  appendDecimal(text, minX_);
  text += ' ';
  appendDecimal(text, -maxY_);
  text += ' ';
  appendDecimal(text, width);
  text += ' ';
  appendDecimal(text, height);
  text += "\">\n";
  out_.write(text);
  for (Part part : kDrawOrder) {
    const std::unique_ptr<ScratchFile>& data = paths_[static_cast<std::size_t>(part)];
    if (!data) continue;
    out_.write(std::string("<path id=\"") + idOf(part) + "\" fill=\"" +
               hexColour(colours_.of(part)) + "\" fill-rule=\"nonzero\" stroke=\"none\" d=\"");
    data->copyTo(out_);
    out_.write("\"/>\n");
  }
  out_.write(kSvgEnd);
}

}  // namespace glyphray
