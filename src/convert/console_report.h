// The console lines that carry numbers: the title line, first in every
// run, and the two report lines of the font header.
#pragma once

#include <string>
#include <string_view>

#include "convert/font_reader.h"
#include "output/text_channel.h"

namespace glyphray {

class ConsoleReport {
 public:
  explicit ConsoleReport(TextChannel& console) : console_(console) {}

  // "GLYPHRAY v 1.00 " and the line end.
  void writeTitle();

  // The quoted font file name followed by the header's size, count and
  // first code; then X-size, Y-size and bytes per character. The name goes
  // out as four text items, so a long one may move to a new console line;
  // the rendered numbers never do.
  void writeReport(std::string_view baseName, std::string_view extension, const FontHeader& header);

 private:
  TextChannel& console_;
  std::string scratch_;
};

}  // namespace glyphray
