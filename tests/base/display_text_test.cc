#include "base/display_text.h"

#include <gtest/gtest.h>

namespace glyphray {
namespace {

TEST(DisplayTextTest, BytesThatActOnATerminalOrAreNotUtf8AreEscaped) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain.fnt", "plain.fnt"},
      {"caf\xC3\xA9 \xE2\x82\xAC.fnt", "caf\xC3\xA9 \xE2\x82\xAC.fnt"},  // é and € stay
      {"\x1b[2Jred", "\\x1b[2Jred"},                                     // a terminal's escape
      {"a\nb\rc\td\x7F", "a\\x0ab\\x0dc\\x09d\\x7f"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"},  // lone bytes 0x80-0xFF
      {"\xC2\x9B"
       "31m",
       "\\xc2\\x9b31m"},                           // U+009B, the C1 CSI
      {"\xC0\xAF", "\\xc0\\xaf"},                  // overlong '/'
      {"\xE2\x82", "\\xe2\\x82"},                  // cut short
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},         // a surrogate
      {"back\\slash \\x1b", "back\\slash \\x1b"},  // already escaped: as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeForDisplay(c.text), c.shown) << c.shown;
    EXPECT_EQ(escapeForDisplay(escapeForDisplay(c.text)), c.shown) << "escaping twice";
  }
}

TEST(DisplayTextTest, ALogKeepsItsLineBreaksOnRequest) {
  EXPECT_EQ(escapeForDisplay("line 1\r\nline\t2\x1b]0;title\x07\n", true),
            "line 1\r\nline\t2\\x1b]0;title\\x07\n");
}

}  // namespace
}  // namespace glyphray
