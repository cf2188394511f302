// Text from outside the program (file names, font names, another
// program's log) made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace glyphray {

// `text` with every byte that could act on a terminal, or that is not part
// of well-formed UTF-8, written as an escape: control bytes (0x00-0x1F,
// 0x7F) and bytes of ill-formed UTF-8 as "\xHH" (ESC is "\x1b"), the C1
// controls U+0080-U+009F as the "\xHH" of their two bytes. Well-formed
// printable UTF-8 ("é", "€") and the backslash stay as they are, so that
// escaping twice changes nothing (a message may hold a name escaped
// already, and is escaped again where it is printed). With
// `keepLineBreaks`, '\n', '\r' and '\t' stay as well (for a log shown line
// by line).
std::string escapeForDisplay(std::string_view text, bool keepLineBreaks = false);

}  // namespace glyphray
