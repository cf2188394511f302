#include "base/utf8.h"

#include <gtest/gtest.h>

namespace glyphray {
namespace {

TEST(Utf8Test, DecodesWellFormedSequencesAndRefusesTheRest) {
  const struct {
    std::string text;
    std::optional<char32_t> character;
    std::size_t length;  // bytes taken when well formed
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x98\xBA", U'\u263A', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"\x80", std::nullopt, 0},              // a stray continuation byte
      {"\xC3", std::nullopt, 0},              // cut short
      {"\xC3(", std::nullopt, 0},             // no continuation
      {"\xC0\x80", std::nullopt, 0},          // overlong NUL
      {"\xE0\x80\xAF", std::nullopt, 0},      // overlong '/'
      {"\xED\xA0\x80", std::nullopt, 0},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 0},  // past U+10FFFF
      {"\xFE", std::nullopt, 0},
      {"\xFF", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(decodeUtf8(c.text, at), c.character) << c.text;
    EXPECT_EQ(at, c.length) << c.text;
  }
  std::size_t at = 1;
  EXPECT_EQ(decodeUtf8("a\xC3\xA9z", at), U'\u00E9');
  EXPECT_EQ(at, 3u);
  EXPECT_EQ(decodeUtf8("a", at), std::nullopt);  // at the end
}

}  // namespace
}  // namespace glyphray
