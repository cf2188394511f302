/*
 * Renders a font header as two lines on whichever channel the caller passes. The caller has
 * already begun the first line, so the first rendering continues it and `open` goes only before
 * the second. Each rendering passes through `scratch` and is followed by `close` and the line end;
 * a refused one raises before `close`, leaving its line open.
 */
#include "convert/header_lines.h"

#include "output/rendered_line.h"
#include "output/template_formatter.h"

namespace glyphray {

namespace {

struct HeaderTemplates {
  PreparedTemplate sizeLine{" is ####, bytes long, ### characters, starting  @ ###"};
  PreparedTemplate geometryLine{"                     X-size=### , Y-size=### , ### bytes/char"};
};

// Built on the first call and kept, so later calls reuse the prepared templates.
const HeaderTemplates& templates() {
  static const HeaderTemplates kTemplates;
  return kTemplates;
}

}  // namespace

void writeHeaderLines(TextChannel& channel, std::string& scratch, const FontHeader& header,
                      std::string_view open, std::string_view close, FailureLocation where) {
  // The size takes 32 bits; the rest are 16-bit values.
  const TemplateValue size[] = {TemplateValue::int32(header.fileSize),
                                TemplateValue::int16(header.charCount),
                                TemplateValue::int16(header.firstCode)};
  // The console has no braces to write, and writes nothing for nothing.
  const auto put = [&channel](std::string_view text) {
    if (!text.empty()) channel.writeRaw(text);
  };
  writeRendered(channel, scratch, templates().sizeLine, size, where);
  put(close);
  channel.endLine();
  put(open);
  const TemplateValue geometry[] = {TemplateValue::int16(header.xSize),
                                    TemplateValue::int16(header.ySize),
                                    TemplateValue::int16(header.bytesPerChar)};
  writeRendered(channel, scratch, templates().geometryLine, geometry, where);
  put(close);
  channel.endLine();
}

}  // namespace glyphray
