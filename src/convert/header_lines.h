// The two lines that report a font's header, on the console and, as a
// comment, at the top of the scene file:
//
//   'NAME.fnt' is  SIZE bytes long, COUNT characters, starting  @ FIRST
//                        X-size=  X , Y-size=  Y , BYTES bytes/char
//
// The caller writes the quoted file name before the first line; the scene
// file wraps both lines in braces.
#pragma once

#include <string>
#include <string_view>

#include "base/failure.h"
#include "convert/font_reader.h"
#include "output/text_channel.h"

namespace glyphray {

// Writes the rest of the first line after the file name, then the second
// line, each ending with `close` and the line end, the second beginning
// with `open`: "{" and " }" in the scene file, nothing on the console.
// `scratch` is reused for the renderings; a refused rendering is raised
// at `where`.
void writeHeaderLines(TextChannel& channel, std::string& scratch, const FontHeader& header,
                      std::string_view open, std::string_view close, FailureLocation where);

}  // namespace glyphray
