// The scene file's own lines: its two header lines and the lines that open
// and close each character's declaration. The primitive lines between them
// come from the glyph walk.
//
// A character block:
//
//   (empty line)
//   DECLARE Char_XX = {c}        XX the code's last two hex digits
//      OBJECT
//          UNION
//   ...primitive lines...
//          END_UNION
//          SCALE <s s s>          s = 10 / Y-size: every glyph 10 units high
//          COLOR Red
//      END_OBJECT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/font_reader.h"
#include "output/text_channel.h"

namespace glyphray {

// The character in braces as the scene and the preview show it: empty for
// codes whose low seven bits are below 32, "{left-curly}" and
// "{right-curly}" for the braces themselves. A code above 255 that needs a
// character raises "Illegal function call".
std::string commentText(std::int16_t code);

// The two upper-case hex digits of a declared object's name: the code's
// last two hex digits, so 256 is "00" again.
std::string hexName(std::int16_t code);

class SceneWriter {
 public:
  explicit SceneWriter(TextChannel& scene) : scene_(scene) {}

  // Writes the two header lines for the font file `fontFileName` (base name
  // and extension as opened), then computes the scale. Y-size 0 raises
  // "Division by zero" after both lines are written.
  void writeHeader(std::string_view fontFileName, const FontHeader& header);

  // Writes the block's lines up to "       UNION" and returns the comment
  // text. When the comment text cannot be made, the failure is raised with
  // the declaration line written up to " = " and left open.
  std::string openCharacterBlock(std::int16_t code);

  // Writes the block's lines from "       END_UNION" on, with the scale.
  void closeCharacterBlock();

  double scale() const { return scale_; }

 private:
  TextChannel& scene_;
  double scale_ = 0.0;
  std::string scratch_;
};

}  // namespace glyphray
