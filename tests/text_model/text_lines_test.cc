/*
 * Pins down how text becomes lines of positioned characters: splitText divides it at line ends and
 * rejects what cannot be shown, then wrapLines refolds the result to a column limit. Results are
 * compared as bracketed strings, so empty lines stay visible, and failures as whole ToolError
 * messages.
 */
#include "text_model/text_lines.h"

#include <gtest/gtest.h>

#include "base/tool_error.h"

namespace glyphray {
namespace {

// Narrows each character to one char, so it suits ASCII only; the é below is checked through its
// fields instead.
std::string shown(const std::vector<TextLine>& lines) {
  std::string out;
  for (const TextLine& line : lines) {
    out += '[';
    for (const TextCharacter& at : line) out += static_cast<char>(at.character);
    out += ']';
  }
  return out;
}

std::string errorOf(std::string_view text) {
  try {
    splitText(text, "TEXT");
  } catch (const ToolError& error) {
    return error.what();
  }
  return "";
}

TEST(TextLinesTest, SplitsAtLineEndsOfEitherKind) {
  // A line end closes a line rather than opening another, so "ab\n" is one line but "a\n\n" is
  // two, the second empty.
  const struct {
    const char* text;
    const char* lines;
  } kCases[] = {
      {"ab", "[ab]"},           {"ab\n", "[ab]"},       {"ab\r\n", "[ab]"}, {"a\nb", "[a][b]"},
      {"a\r\nb\r\n", "[a][b]"}, {"a\n\nb", "[a][][b]"}, {"\na", "[][a]"},   {"a\n\n", "[a][]"},
  };
  for (const auto& c : kCases) EXPECT_EQ(shown(splitText(c.text, "TEXT")), c.lines) << c.text;

  const std::vector<TextLine> lines = splitText("ab\nxé", "TEXT");
  EXPECT_EQ(lines[1][1].character, U'é');
  // Stored positions count from 1, while the indexes count from 0.
  EXPECT_EQ(lines[1][1].line, 2);
  EXPECT_EQ(lines[1][1].column, 2);
}

TEST(TextLinesTest, RefusesWhatCannotBeLaidOut) {
  EXPECT_EQ(errorOf("a\tb"), "TEXT: a tab at line 1, column 2; space the text with blanks instead");
  EXPECT_EQ(errorOf("a\nb\rc"),
            "TEXT: a carriage return at line 2, column 2; end lines with a newline alone (or CR "
            "LF)");
  EXPECT_EQ(errorOf("a\xC3"), "TEXT: not UTF-8 at byte 2 (line 1, column 2)");
  // These three bytes would encode the surrogate U+D800, which UTF-8 forbids.
  EXPECT_EQ(errorOf("\xED\xA0\x80"), "TEXT: not UTF-8 at byte 1 (line 1, column 1)");
  EXPECT_EQ(errorOf("\n\r\n"), "TEXT: no character to show");
  EXPECT_EQ(errorOf(""), "TEXT: no character to show");
}

TEST(TextLinesTest, WrapsAtBlanks) {
  // The limit is inclusive: "one two" fills exactly 7 columns. Blanks at a break are dropped, so
  // the two in "a  b" leave no empty line.
  const struct {
    const char* text;
    int columns;
    const char* lines;
  } kCases[] = {
      {"one two three", 7, "[one two][three]"},
      {"one two three", 3, "[one][two][three]"},
      {"one two three", 13, "[one two three]"},
      {"abcdefgh ij", 4, "[abcdefgh][ij]"},  // a long word keeps its own line
      {"ab cd\nef gh", 2, "[ab][cd][ef][gh]"},
      {"a  b", 1, "[a][b]"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(shown(wrapLines(splitText(c.text, "TEXT"), c.columns)), c.lines)
        << c.text << " at " << c.columns;
  }
}

}  // namespace
}  // namespace glyphray
