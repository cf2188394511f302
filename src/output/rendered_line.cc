/*
 * Sends rendered text to a channel through a reused string; writeGeneral() handles the lines the
 * tables decline, turning the halves back into typed values first.
 */
#include "output/rendered_line.h"

namespace glyphray {

void writeRendered(TextChannel& channel, std::string& scratch, const PreparedTemplate& tmpl,
                   std::span<const TemplateValue> values, FailureLocation where) {
  scratch.clear();
  const FormatResult failure = format(tmpl, values, scratch);
  channel.writeRaw(scratch);
  if (failure) raiseFailure(*failure, where);
}

LineEnding::LineEnding(std::string_view suffix) {
  // An overlong suffix is cut, so that the line end still fits in text_.
  suffix = suffix.substr(0, kLineEndingRoom - kLineEnd.size());
  std::memcpy(text_, suffix.data(), suffix.size());
  std::memcpy(text_ + suffix.size(), kLineEnd.data(), kLineEnd.size());
  length_ = suffix.size() + kLineEnd.size();
}

void LineWriter::writeGeneral(const PreparedTemplate& tmpl, std::span<const std::int32_t> twice,
                              TemplateValue::Kind kind, const LineEnding& ending,
                              FailureLocation where) {
  values_.clear();
  for (const std::int32_t t : twice) {
    // Whole numbers need an even count of halves: 7 gives 3 as kInt16 but 3.5 as a single.
    values_.push_back(kind == TemplateValue::Kind::kInt16
                          ? TemplateValue::int16(static_cast<std::int16_t>(t / 2))
                          : TemplateValue::single(static_cast<float>(t) * 0.5f));
  }
  // A raise here skips the suffix and line end below.
  writeRendered(channel_, scratch_, tmpl, values_, where);
  channel_.writeRaw(ending.suffix());
  channel_.endLine();
}

}  // namespace glyphray
