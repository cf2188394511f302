/*
 * Closes a glyph's preview with dashes cut from a constant, so no string is built per glyph.
 */
#include "convert/preview_writer.h"

#include <cstddef>

namespace glyphray {

namespace {
// Enough for the widest glyph a one-byte X-size allows.
constexpr std::string_view kDashes =
    "----------------------------------------------------------------"
    "----------------------------------------------------------------"
    "----------------------------------------------------------------"
    "----------------------------------------------------------------";
static_assert(kDashes.size() >= 255);
}  // namespace

void PreviewWriter::endGlyph(std::int16_t xSize) {
  // A negative size would convert to a huge count and take the whole constant; as 0 it leaves an
  // empty line.
  const std::size_t count = xSize > 0 ? static_cast<std::size_t>(xSize) : 0;
  preview_.writeItem(kDashes.substr(0, count));
  preview_.endLine();
}

}  // namespace glyphray
