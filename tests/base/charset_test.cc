/*
 * Checks the two-way mapping between one-byte codes and Unicode characters for both charsets, and
 * the lookup of a charset by name. The CP437 table is compared with the C library's converter
 * wherever the two should agree, and the codes the library treats as controls are sampled by hand
 * instead. The round trip then ties the reverse lookup to the forward one.
 */
#include "base/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

namespace glyphray {
namespace {

// The C library's IBM437 converter knows the set from 0x20 up (below it,
// and at 0x7F, it keeps the control codes, which the screen draws as
// symbols instead).
char32_t libraryCp437(std::uint8_t code) {
  // Naming the byte order keeps iconv from putting a byte order mark first, which would not fit
  // into the four bytes of `out` beside the character.
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  char in = static_cast<char>(code);
  unsigned char out[4] = {};
  char* in_at = &in;
  char* out_at = reinterpret_cast<char*>(out);
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  EXPECT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1));
  iconv_close(converter);
  // Lowest byte first: 3A 26 00 gives 0x263A. The fourth byte can be left out because Unicode ends
  // at 0x10FFFF.
  return char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16;
}

TEST(CharsetTest, Cp437AgreesWithTheCLibraryAboveTheControlCodes) {
  // The counter is wider than a byte because a std::uint8_t would wrap from 0xFF to 0 and never
  // end the loop.
  for (unsigned code = 0x20; code < 0x100; ++code) {
    if (code == 0x7F) continue;
    EXPECT_EQ(unicodeOf(Charset::kCp437, static_cast<std::uint8_t>(code)),
              libraryCp437(static_cast<std::uint8_t>(code)))
        << "code " << code;
  }
}

TEST(CharsetTest, Cp437ScreenSymbols) {
  struct Case {
    std::uint8_t code;
    char32_t character;
  };
  for (Case c : {Case{0x00, 0}, Case{0x01, U'☺'}, Case{0x02, U'☻'}, Case{0x03, U'♥'},
                 Case{0x0D, U'♪'}, Case{0x1F, U'▼'}, Case{0x7F, U'⌂'}}) {
    EXPECT_EQ(unicodeOf(Charset::kCp437, c.code), c.character) << int{c.code};
  }
}

TEST(CharsetTest, EveryCodeRoundTripsAndCodeZeroStandsForNothing) {
  for (Charset charset : {Charset::kCp437, Charset::kLatin1}) {
    for (unsigned code = 1; code < 0x100; ++code) {
      char32_t character = unicodeOf(charset, static_cast<std::uint8_t>(code));
      // Equality here also shows that no two codes of a set share a character, since codeOf can
      // return just one of them.
      EXPECT_EQ(codeOf(charset, character), code);
    }
    EXPECT_EQ(unicodeOf(charset, 0), 0u);
    EXPECT_EQ(codeOf(charset, 0), std::nullopt);
  }
  EXPECT_EQ(unicodeOf(Charset::kLatin1, 0xE9), U'é');
  EXPECT_EQ(codeOf(Charset::kCp437, U'é'), 0x82);
  EXPECT_EQ(codeOf(Charset::kCp437, U'€'), std::nullopt);
  EXPECT_EQ(codeOf(Charset::kLatin1, U'€'), std::nullopt);
}

TEST(CharsetTest, NamesIgnoreLetterCase) {
  EXPECT_EQ(parseCharset("cp437"), Charset::kCp437);
  EXPECT_EQ(parseCharset("LATIN1"), Charset::kLatin1);
  EXPECT_EQ(parseCharset("latin"), std::nullopt);
  EXPECT_EQ(parseCharset(""), std::nullopt);
}

}  // namespace
}  // namespace glyphray
