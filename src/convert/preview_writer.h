// The preview listing: every glyph drawn as text while it is walked.
//
// Per glyph: the comment text line; one line per pixel row, top first, with
// "#" for a lit and " " for an unlit pixel, one cell per pixel visited
// (surplus pixels of the last byte included, trailing blanks kept); then a
// line of exactly X-size dashes.
#pragma once

#include <cstdint>
#include <string_view>

#include "output/text_channel.h"

namespace glyphray {

class PreviewWriter {
 public:
  explicit PreviewWriter(TextChannel& preview) : preview_(preview) {}

  // The glyph's first line: the comment text the scene block opened with.
  void startGlyph(std::string_view commentText) {
    preview_.writeItem(commentText);
    preview_.endLine();
  }

  void litCell() { preview_.writeItem("#"); }
  void unlitCell() { preview_.writeItem(" "); }
  void endRow() { preview_.endLine(); }

  // The closing line: X-size dashes, however many cells the rows had.
  void endGlyph(std::int16_t xSize);

 private:
  TextChannel& preview_;
};

}  // namespace glyphray
