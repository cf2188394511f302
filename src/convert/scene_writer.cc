/*
 * Writes the scene text around the primitive lines: the header comment once, then an opening and a
 * closing part per character. writeHeader must run first, because it derives the scale that
 * closeCharacterBlock prints; until then the scale is 0. Renderings share one scratch string.
 */
#include "convert/scene_writer.h"

#include "base/hex_digits.h"
#include "convert/failure_locations.h"
#include "convert/header_lines.h"
#include "output/rendered_line.h"

namespace glyphray {

namespace {

struct SceneTemplates {
  PreparedTemplate scaleLine{"       SCALE <#.####### #.####### #.#######>"};
};

const SceneTemplates& templates() {
  static const SceneTemplates kTemplates;
  return kTemplates;
}

}  // namespace

std::string commentText(std::int16_t code) {
  // Tested before the range, so 256 to 287 still give an empty text, while 288, whose low seven
  // bits are 32, raises below.
  if ((code & 127) < 32) return {};
  if (code < 0 || code > 255) {
    raiseFailure(FailureCode::kIllegalFunctionCall, location::kCommentText);
  }
  // A bare brace would disturb the braces that delimit the comment, so both are spelled out.
  if (code == '{') return "{left-curly}";
  if (code == '}') return "{right-curly}";
  std::string text = "{";
  text += static_cast<char>(static_cast<unsigned char>(code));
  text += '}';
  return text;
}

std::string hexName(std::int16_t code) {
  // Keeps the low byte: 300 is 0x12C and becomes "2C".
  const unsigned low = static_cast<std::uint16_t>(code) & 0xFFu;
  return {kHexDigits[low >> 4], kHexDigits[low & 0xFu]};
}

void SceneWriter::writeHeader(std::string_view fontFileName, const FontHeader& header) {
  scene_.writeItem("{'");
  scene_.writeItem(fontFileName);
  scene_.writeItem("'");
  // Both header lines stand in braces, the scene language's comments.
  writeHeaderLines(scene_, scratch_, header, "{", " }", location::kSceneTemplate);
  // Floating-point division by zero is a failure here, never an infinity.
  if (header.ySize == 0) raiseFailure(FailureCode::kDivisionByZero, location::kScale);
  // The double 10.0 avoids integer division: Y-size 16 gives 0.625, not 0.
  scale_ = 10.0 / header.ySize;
}

std::string SceneWriter::openCharacterBlock(std::int16_t code) {
  scene_.endLine();
  scene_.writeItem("DECLARE Char_");
  scene_.writeItem(hexName(code));
  scene_.writeItem(" = ");
  std::string comment = commentText(code);
  scene_.writeItem(comment);
  scene_.endLine();
  scene_.writeItem("   OBJECT");
  scene_.endLine();
  scene_.writeItem("       UNION");
  scene_.endLine();
  return comment;
}

void SceneWriter::closeCharacterBlock() {
  scene_.writeItem("       END_UNION");
  scene_.endLine();
  // One value per axis, all equal, so glyphs keep their proportions.
  const TemplateValue scale[] = {TemplateValue::dbl(scale_), TemplateValue::dbl(scale_),
                                 TemplateValue::dbl(scale_)};
  writeRendered(scene_, scratch_, templates().scaleLine, scale, location::kSceneTemplate);
  scene_.endLine();
  scene_.writeItem("       COLOR Red");
  scene_.endLine();
  scene_.writeItem("   END_OBJECT");
  scene_.endLine();
}

}  // namespace glyphray
