/*
 * Runs one conversion in sequence, opening the output only after the import has succeeded, so an
 * unusable font is reported before any writing starts.
 */
#include "font_import/conversion.h"

#include "base/tool_error.h"
#include "font_import/fnt_writer.h"
#include "font_import/glyph_art.h"
#include "platform/replacing_file.h"

namespace glyphray {

std::string convertFont(const CommandLine& line) {
  if (namesSameFile(line.input, line.output)) {
    throw ToolError(line.output + ": is the input font itself; refusing to write over it");
  }
  const std::string bytes = readFontFile(line.input);
  const ImportedFont font = importFont(bytes, line.input, line.import);
  ReplacingFile output(line.output);
  output.write(fntBytes(font.table));
  output.commit();
  // Built after the commit: a failure from here on leaves the new font in place.
  std::string text = summaryLine(font, line.input, line.output, line.import.charset) + "\n";
  if (line.show) text += glyphArt(font.table, *line.show);
  return text;
}

}  // namespace glyphray
