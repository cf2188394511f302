// A whole glyphfont run after its command line: INPUT read, the font
// imported, OUTPUT written complete or not at all.
#pragma once

#include <string>

#include "font_import/command_line.h"

namespace glyphray {

// Converts `line.input` into `line.output` (line.action must be kConvert).
// OUTPUT naming the same file as INPUT is refused before anything is read;
// OUTPUT is replaced by a complete file or, on any failure, left exactly as
// it was. Gives what the run prints on standard output: the summary line and
// the --show art. Throws ToolError "FILE: cause" on failure.
std::string convertFont(const CommandLine& line);

}  // namespace glyphray
