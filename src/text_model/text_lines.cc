/*
 * Splits UTF-8 text into characters that remember their place, breaks long lines at blanks, and
 * words characters for messages. Wrapping copies the characters with their original line and
 * column, so messages about wrapped text still point into the text as given. Splitting stops with
 * an error at the first input it can't accept.
 */
#include "text_model/text_lines.h"

#include <cstdio>

#include "base/tool_error.h"
#include "base/utf8.h"

namespace glyphray {
namespace {

// The ranges pick one to four bytes, six bits in each continuation byte: U+00E9 becomes 0xC3 0xA9.
std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string where(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string describeCharacter(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  if (character == ' ') return std::string("the blank (") + code + ")";
  // Control characters and invisible ones are named by their number only.
  const bool shownAsItself = character >= 0x21 && character != 0x7F &&
                             !(character >= 0x80 && character < 0xA0) &&
                             !(character >= 0xD800 && character < 0xE000);
  // Surrogates, 0xD800 to 0xDFFF, are also given by number, as they have no valid UTF-8 form to
  // print.
  if (!shownAsItself) return code;
  return "'" + utf8Of(character) + "' (" + code + ")";
}

std::vector<TextLine> splitText(std::string_view text, const std::string& name) {
  std::vector<TextLine> lines(1);
  int line = 1;
  int column = 1;
  bool any = false;
  for (std::size_t at = 0; at < text.size();) {
    // Decoding advances the position, so the start is kept for the error message, which counts
    // bytes from 1.
    const std::size_t start = at;
    const std::optional<char32_t> decoded = decodeUtf8(text, at);
    if (!decoded) {
      throw ToolError(name + ": not UTF-8 at byte " + std::to_string(start + 1) + " (" +
                      where(line, column) + ")");
    }
    const char32_t character = *decoded;
    // The position is already past the carriage return here. Dropping it leaves the newline that
    // follows to end the line, without using up a column.
    if (character == '\r' && at < text.size() && text[at] == '\n') continue;
    if (character == '\n') {
      lines.emplace_back();
      ++line;
      column = 1;
      continue;
    }
    if (character == '\t') {
      throw ToolError(name + ": a tab at " + where(line, column) +
                      "; space the text with blanks instead");
    }
    if (character == '\r') {
      throw ToolError(name + ": a carriage return at " + where(line, column) +
                      "; end lines with a newline alone (or CR LF)");
    }
    lines.back().push_back({character, line, column});
    any = true;
    ++column;
  }
  // Line ends don't count as characters, so a text made of newlines alone is refused.
  if (!any) throw ToolError(name + ": no character to show");
  // A line end at the very end closes the last line rather than opening one.
  if (lines.back().empty()) lines.pop_back();
  // At most one empty line has been removed: "a\n\n" still gives "a" and an empty line.
  return lines;
}

std::vector<TextLine> wrapLines(const std::vector<TextLine>& lines, int columns) {
  std::vector<TextLine> wrapped;
  for (const TextLine& line : lines) {
    std::size_t start = 0;
    // A cut lies inside the line, so start is at most its size and the unsigned subtraction can't
    // wrap. A columns value of 0 doesn't mean no wrapping here; it would break at each blank.
    while (line.size() - start > static_cast<std::size_t>(columns)) {
      // The last blank that keeps the piece within `columns`, else the first
      // blank after it (a long word keeps a line of its own).
      std::size_t cut = std::string::npos;
      for (std::size_t i = start; i < line.size(); ++i) {
        if (line[i].character != ' ') continue;
        // The blank itself is dropped, so one at offset columns still fits: with 5 columns, "hello
        // world" is cut at offset 5.
        if (i - start <= static_cast<std::size_t>(columns) || cut == std::string::npos) cut = i;
        if (i - start >= static_cast<std::size_t>(columns)) break;
      }
      if (cut == std::string::npos) break;
      // A blank right at the start is dropped without producing an empty piece.
      if (cut > start) {
        wrapped.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start),
                             line.begin() + static_cast<std::ptrdiff_t>(cut));
      }
      start = cut + 1;
    }
    // Also runs for an empty line, which keeps the text's empty lines.
    wrapped.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start), line.end());
  }
  return wrapped;
}

}  // namespace glyphray
