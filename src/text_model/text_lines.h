// TEXT as lines of characters, each with where it stands for messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glyphray {

struct TextCharacter {
  char32_t character = 0;
  int line = 1;    // 1 for the first line of TEXT as given
  int column = 1;  // 1 for the first character of its line
};

using TextLine = std::vector<TextCharacter>;

// Splits UTF-8 `text` into lines: "\n" ends a line, and so does "\r\n" (as
// text files from other systems have it); a line end at the very end adds
// no empty line. Throws ToolError "NAME: ..." (NAME is `name`, "TEXT" or a
// file's name) for text that is not UTF-8, holds a tab or a carriage
// return of its own, or has no character at all.
std::vector<TextLine> splitText(std::string_view text, const std::string& name);

// Breaks every line longer than `columns` characters at its blanks, so that
// each piece is at most `columns` long where a blank allows (a word longer
// than that keeps a line of its own). The blank a line is broken at goes.
std::vector<TextLine> wrapLines(const std::vector<TextLine>& lines, int columns);

// "'A' (U+0041)", "the blank (U+0020)", or "U+0007" for a character not
// shown as itself.
std::string describeCharacter(char32_t character);

}  // namespace glyphray
