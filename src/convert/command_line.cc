/*
 * Turns the command tail into a mode, a file name and the name's two parts. The two requests are
 * matched on the raw text, while parseCommandTail works on what normaliseCommandTail returns.
 */
#include "convert/command_line.h"

namespace glyphray {

std::string normaliseCommandTail(std::string_view raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string tail;
  for (std::size_t i = start; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' || c == '\0') break;
    // The explicit range keeps the locale out of it: bytes above 0x7F pass unchanged.
    tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return tail;
}

TailRequest tailRequestOf(std::string_view rawTail) {
  if (rawTail == "--help") return TailRequest::kHelp;
  if (rawTail == "--version") return TailRequest::kVersion;
  return TailRequest::kConvert;
}

// "-2 ROMAN" gives mode 2 and "ROMAN", "-X ROMAN" mode 0 and the same name. A tail of three
// characters or fewer that starts with "-" leaves the name empty.
ParsedTail parseCommandTail(std::string_view tail) {
  ParsedTail parsed;
  if (tail.empty() || tail[0] != '-') {
    parsed.fileName = std::string(tail);
    return parsed;
  }
  if (tail.size() >= 2 && tail[1] >= '0' && tail[1] <= '9') {
    parsed.mode = static_cast<std::int16_t>(tail[1] - '0');
  }
  if (tail.size() > 3) parsed.fileName = std::string(tail.substr(3));
  return parsed;
}

PixelMode pixelModeOf(std::int16_t mode) {
  return (mode >= 0 && mode <= 3) ? static_cast<PixelMode>(mode) : PixelMode::kSpheres;
}

// "A.B.FNT" splits into "A" and ".B.FNT". The default extension is lower case even beside an
// upper-cased name: "ROMAN" gets ".fnt".
SplitName splitFileName(std::string_view fileName) {
  SplitName split;
  const std::size_t dot = fileName.find('.');
  if (dot == std::string_view::npos) {
    split.baseName = std::string(fileName);
    split.extension = ".fnt";
  } else {
    split.baseName = std::string(fileName.substr(0, dot));
    split.extension = std::string(fileName.substr(dot));
  }
  return split;
}

std::string_view generatingLine(PixelMode mode) {
  switch (mode) {
    case PixelMode::kSquares:
      return "Generating Squares";
    case PixelMode::kDots:
      return "Generating Dots";
    case PixelMode::kBoxes:
      return "Generating Boxes";
    // Spheres share the final return with any value that has no case here.
    case PixelMode::kSpheres:
      break;
  }
  return "Generating Spheres";
}

}  // namespace glyphray
