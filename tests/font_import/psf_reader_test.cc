// PSF fonts: hand-made fixtures for the rules and the faults, and the real
// console fonts of Debian's console-setup-linux checked against a reading
// of their bytes made here (gzip program, iconv for the UTF-8 table).
#include "font_import/psf_reader.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <map>

#include "base/tool_error.h"
#include "font_import/font_import.h"
#include "font_import/font_test_support.h"

namespace glyphray {
namespace {

using font_test::psf1;
using font_test::psf2;

// Returns the text of the ToolError, or "no failure" when the font is accepted, so a fault that
// goes unnoticed shows as a mismatch with the expected message. Other exception types pass through
// and fail the test.
std::string failure(const std::string& bytes, ImportOptions options = {}) {
  try {
    importFont(bytes, "f.psf", options);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "no failure";
}

// The glyph's bytes from the top row down, as a string, so that a mismatch can be compared with
// literals. Codes are expected in 0 to 255; the cast would wrap others.
std::string glyphOf(const ImportedFont& font, int code) {
  const auto glyph = font.table.glyph(static_cast<std::uint8_t>(code));
  return std::string(glyph.begin(), glyph.end());
}

// Four glyphs of one row each, 0x10 + the glyph number: glyph 0 lists 'A',
// glyph 1 'A' and 'B', glyph 2 has only the sequence "C" + U+0301, glyph 3
// lists U+00E9 and the house.
TEST(PsfReaderTest, CodeTakesTheLowestGlyphListingItsCharacterSequencesIgnored) {
  const std::string glyphs = "\x10\x11\x12\x13";
  // In a PSF2 table 0xFF ends a glyph's entry and 0xFE starts a sequence. The literal is split
  // because a hex escape takes in as many hex digits as follow: "\xFFAB" would be one escape, not
  // 0xFF and "AB".
  const std::string v2 = psf2(4, 8, 1, glyphs,
                              "A\xFF"
                              "AB\xFF"
                              "\xFE"
                              "C\xCC\x81\xFF"
                              "\xC3\xA9\xE2\x8C\x82\xFF");
  // The same entries in PSF1 form, in 16-bit units: 0xFFFF ends an entry and 0xFFFE starts a
  // sequence.
  std::vector<std::uint16_t> table = {'A', 0xFFFF, 'A',    'B',  0xFFFF, 0xFFFE,
                                      'C', 0x301,  0xFFFF, 0xE9, 0x2302, 0xFFFF};
  // PSF1 has 256 glyphs: the rest blank, with empty table entries.
  std::string glyphs256 = glyphs + std::string(252, '\x7E');
  // Glyphs 4 to 255 get an end mark and no character. Their rows are lit (0x7E), so a code that
  // wrongly fell back to the glyph of its own number would not pass for blank.
  for (int i = 4; i < 256; ++i) table.push_back(0xFFFF);
  const std::string v1 = psf1(0x02, 1, glyphs256, table);
  // Both formats carry the same mapping, so one set of expectations serves for the two.
  for (const std::string& bytes : {v2, v1}) {
    const ImportedFont cp437 = importFont(bytes, "f.psf", {Charset::kCp437, {}});
    // 'A' is listed by glyphs 0 and 1 and must take 0x10, the lower one; 'B' is in glyph 1 alone.
    EXPECT_EQ(glyphOf(cp437, 'A'), "\x10");
    EXPECT_EQ(glyphOf(cp437, 'B'), "\x11");
    // 'C' occurs just as the start of a sequence, which stands for the combined character, so the
    // plain letter has no glyph.
    EXPECT_EQ(glyphOf(cp437, 'C'), std::string(1, '\0'));
    EXPECT_EQ(glyphOf(cp437, 0x82), "\x13");  // é
    EXPECT_EQ(glyphOf(cp437, 0x7F), "\x13");  // ⌂
    EXPECT_EQ(glyphOf(cp437, 0), std::string(1, '\0'));
    EXPECT_TRUE(cp437.unicodeMapped);
    // Four codes are mapped: 'A', 'B', 0x82 and 0x7F. Code 0 is blank by rule and is not counted
    // as missing, hence 255 and not 256.
    EXPECT_EQ(cp437.missingCodes.size(), 255u - 4u);
    const ImportedFont latin1 = importFont(bytes, "f.psf", {Charset::kLatin1, {}});
    EXPECT_EQ(glyphOf(latin1, 0xE9), "\x13");
    // In Latin-1 the codes 0x82 and 0x7F are control characters, which this table does not list,
    // so the glyphs found there under cp437 must be gone.
    EXPECT_EQ(glyphOf(latin1, 0x82), std::string(1, '\0'));
    EXPECT_EQ(glyphOf(latin1, 0x7F), std::string(1, '\0'));
  }
}

TEST(PsfReaderTest, WithoutATableCodeCTakesGlyphCAndCodeZeroStaysBlank) {
  // Row bytes are 0xgg 0x80: glyph g's first 8 pixels, then pixel 8 lit;
  // the bits past the width (9) are padding and stay clear in the .fnt.
  std::string glyphs;
  // 0x81 lights pixel 8 and also the last padding bit; the import must give 0x80. There are 300
  // glyphs for 256 codes, so the last 44 go unused.
  for (int g = 0; g < 300; ++g) glyphs += std::string{static_cast<char>(g), '\x81'};
  const ImportedFont font =
      importFont(psf2(300, 9, 1, glyphs, std::nullopt), "f.psf", {Charset::kLatin1, {}});
  EXPECT_FALSE(font.unicodeMapped);
  EXPECT_EQ(font.table.width(), 9u);
  // Glyph 0 has pixel 8 lit, so a blank result shows that code 0 was left out and not merely
  // copied from an empty glyph.
  EXPECT_EQ(glyphOf(font, 0), std::string(2, '\0'));
  EXPECT_EQ(glyphOf(font, 'A'), "A\x80");
  EXPECT_EQ(glyphOf(font, 255), "\xFF\x80");
  EXPECT_TRUE(font.missingCodes.empty());
  // A 512-glyph PSF1 without a table: still glyphs 0 to 255; fewer glyphs
  // than codes leave the rest blank.
  const ImportedFont few = importFont(psf2(3, 8, 1, "\x01\x02\x03", std::nullopt), "f", {});
  EXPECT_EQ(glyphOf(few, 2), "\x03");
  // Glyphs 0 to 2 leave codes 3 to 255 without one: 253. Code 0 is again not counted.
  EXPECT_EQ(few.missingCodes.size(), 253u);
  std::string glyphs512(512, '\0');
  // At one byte per glyph the offset is the glyph number. Glyph 300 is beyond the codes, and 65 is
  // the one looked up.
  glyphs512[300] = 'x';
  glyphs512[65] = 'A';
  // Mode bit 0x01 means 512 glyphs; the table bit is not set.
  const ImportedFont wide = importFont(psf1(0x01, 1, glyphs512), "f", {});
  EXPECT_EQ(glyphOf(wide, 65), "A");
  EXPECT_EQ(wide.table.height(), 1u);
}

TEST(PsfReaderTest, FaultsAndLimitsAreRefusedWithTheCause) {
  const std::string one = "\x80";
  // Sizes in the messages include the header: 4 + 256 * 16 = 4100 against 4 + 4095 = 4099, and 32
  // + 2 = 34 for PSF2. The case with fields near 2^32 must be called corrupt, not truncated, so
  // the cell is checked before the file size. Of the entries that are not UTF-8, one has '(' where
  // a continuation byte belongs and one encodes the surrogate U+D800.
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {std::string("\x36\x04\x02", 3), "f.psf: truncated PSF1 font (header cut short)"},
      {psf1(0, 16, std::string(4095, 'x')),
       "f.psf: truncated PSF1 font (256 glyphs of 16 bytes need 4100 bytes, the file has 4099)"},
      {psf1(2, 1, std::string(256, 'x'), {0xFFFF, 'A'}),
       "f.psf: truncated PSF1 font (the Unicode table ends at the entry of glyph 1 of 256)"},
      {psf1(0, 0, ""), "f.psf: corrupt PSF1 font (glyphs of height 0)"},
      {psf2(1, 8, 1, one, std::nullopt).substr(0, 31),
       "f.psf: truncated PSF2 font (header cut short)"},
      {psf2(2, 8, 1, one, std::nullopt),
       "f.psf: truncated PSF2 font (2 glyphs of 1 bytes need 34 bytes, the file has 33)"},
      {psf2(0xFFFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF, one, std::nullopt, 0xFFFFFFFF),
       "f.psf: corrupt PSF2 font (4294967295 bytes per glyph for a cell of 4294967280x4294967295)"},
      {psf2(1, 8, 1, one, "A"),
       "f.psf: truncated PSF2 font (the Unicode table ends at the entry of glyph 0 of 1)"},
      {psf2(1, 8, 1, one,
            "A\xFE"
            "B"),
       "f.psf: truncated PSF2 font (the Unicode table ends at the entry of glyph 0 of 1)"},
      {psf2(1, 8, 1, one, "\xC3"),
       "f.psf: truncated PSF2 font (the Unicode table ends at the entry of glyph 0 of 1)"},
      {psf2(1, 8, 1, one, "\xC3(\xFF"),
       "f.psf: corrupt PSF2 font (the Unicode entry of glyph 0 is not UTF-8)"},
      {psf2(1, 8, 1, one, "\xED\xA0\x80\xFF"),
       "f.psf: corrupt PSF2 font (the Unicode entry of glyph 0 is not UTF-8)"},
      {psf2(1, 8, 1, one, std::nullopt, 2),
       "f.psf: corrupt PSF2 font (2 bytes per glyph for a cell of 8x1)"},
      {psf2(1, 0, 1, "", std::nullopt), "f.psf: corrupt PSF2 font (a cell of 0x1)"},
      {psf2(0, 8, 1, "", std::nullopt), "f.psf: corrupt PSF2 font (no glyphs)"},
      {psf2(1, 256, 1, std::string(32, 'x'), std::nullopt),
       "f.psf: the cell is 256x1: X-size 256 is over the .fnt limit of 255"},
      {psf2(1, 8, 256, std::string(256, 'x'), std::nullopt),
       "f.psf: the cell is 8x256: Y-size 256 is over the .fnt limit of 255"},
      {psf2(1, 16, 128, std::string(256, 'x'), std::nullopt),
       "f.psf: the cell is 16x128: 256 bytes per character is over the .fnt limit of 255"},
  };
  // A fault per fixture and the whole message compared, so a font refused for another reason than
  // the intended one fails here.
  for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.message);
  std::string version1 = psf2(1, 8, 1, one, std::nullopt);
  // Header fields are little-endian 32-bit numbers: byte 4 is the low byte of the version, byte 8
  // that of the header size. Patching one byte leaves the rest of the font valid.
  version1[4] = 1;
  EXPECT_EQ(failure(version1), "f.psf: PSF2 version 1 is not known");
  std::string smallHeader = psf2(1, 8, 1, one, std::nullopt);
  smallHeader[8] = 31;
  EXPECT_EQ(failure(smallHeader), "f.psf: corrupt PSF2 font (header size under 32)");
  // The font itself is sound; the refusal comes from asking for 14 px when the one size it has is
  // 16.
  EXPECT_EQ(failure(psf1(0, 16, std::string(4096, 'x')), {Charset::kCp437, 14}),
            "f.psf: no 14 px size (a PSF font 16 px high)");
  // The largest cell that fits converts.
  EXPECT_EQ(importFont(psf2(2, 255, 7, std::string(448, 'x'), std::nullopt), "f", {})
                .table.bytesPerChar(),
            224u);
}

// A console font read here, independently of the reader: the header, the
// glyphs and, per glyph, the characters of its Unicode entry.
struct ConsoleFont {
  int version = 0;
  unsigned width = 0, height = 0, count = 0, glyphBytes = 0;
  std::string glyphs;
  bool table = false;
  // Filled with emplace, which keeps an existing entry. As glyphs are read in rising order, a
  // character stays with the lowest glyph that lists it.
  std::map<char32_t, unsigned> firstGlyph;
};

std::u32string utf8ToUtf32(const std::string& text) {
  iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
  std::string in = text;
  // A character takes at least one byte in UTF-8 and four in UTF-32, so four times the input
  // length is enough.
  std::string out(text.size() * 4, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  EXPECT_NE(iconv(converter, &inAt, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(converter);
  std::u32string result;
  // out.size() - outLeft is what iconv wrote; the rest of the buffer is unused zeros and must not
  // become characters.
  for (std::size_t i = 0; i + 4 <= out.size() - outLeft; i += 4) {
    // The fourth byte is left out because Unicode ends at U+10FFFF, so it is zero.
    result += static_cast<char32_t>(static_cast<unsigned char>(out[i]) |
                                    static_cast<unsigned char>(out[i + 1]) << 8 |
                                    static_cast<unsigned char>(out[i + 2]) << 16);
  }
  return result;
}

ConsoleFont readConsoleFont(const std::string& bytes) {
  ConsoleFont font;
  // at() throws past the end, so a damaged file fails the test instead of being read outside its
  // bytes.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes.at(i)); };
  const auto u32 = [&](std::size_t i) {
    return unsigned{byte(i)} | unsigned{byte(i + 1)} << 8 | unsigned{byte(i + 2)} << 16 |
           unsigned{byte(i + 3)} << 24;
  };
  std::size_t at = 0;
  // 0x36 is the first byte of the PSF1 magic number; anything else is taken for PSF2.
  if (byte(0) == 0x36) {
    // PSF1 glyphs are 8 pixels wide, one byte a row, so byte 3 is both the height and the bytes
    // per glyph. In the mode byte, bit 0 means 512 glyphs and either of the next two bits a table.
    font = {1, 8, byte(3), (byte(2) & 1) ? 512u : 256u, byte(3), "", (byte(2) & 6) != 0, {}};
    at = 4;
  } else {
    font = {2, u32(28), u32(24), u32(16), u32(20), "", (u32(12) & 1) != 0, {}};
    // The glyphs start where the header says it ends, which allows for a header longer than 32
    // bytes.
    at = u32(8);
  }
  font.glyphs = bytes.substr(at, std::size_t{font.count} * font.glyphBytes);
  at += font.glyphs.size();
  for (unsigned glyph = 0; font.table && glyph < font.count; ++glyph) {
    if (font.version == 1) {
      for (bool sequence = false;; at += 2) {
        const char32_t value = char32_t{byte(at)} | char32_t{byte(at + 1)} << 8;
        if (value == 0xFFFF) break;
        // Set before the test below, so the mark itself is not recorded as a character, and it
        // stays set up to the end of the entry.
        sequence |= value == 0xFFFE;
        if (!sequence) font.firstGlyph.emplace(value, glyph);
      }
      // The break leaves the position on the 0xFFFF; this steps over it to the next glyph's entry.
      at += 2;
    } else {
      // The bytes 0xFF and 0xFE do not occur in UTF-8, so they can be searched for without
      // decoding the text.
      const std::size_t end = bytes.find('\xFF', at);
      const std::string entry = bytes.substr(at, end - at);
      // Just the part before the first sequence counts. With no 0xFE find gives npos, and substr
      // then takes the entire entry.
      for (char32_t c : utf8ToUtf32(entry.substr(0, entry.find('\xFE')))) {
        font.firstGlyph.emplace(c, glyph);
      }
      at = end + 1;
    }
  }
  return font;
}

class ConsoleFontTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ConsoleFontTest, GlyphsLandAtTheCodesTheirUnicodeEntriesGive) {
  const std::string path = font_test::kConsoleFonts + "/" + GetParam();
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string bytes = *posix_test::readFile(path);
  // The importer gets the packed bytes while this reading gets them unpacked by the test support,
  // so the importer's own unpacking is checked as well.
  const ConsoleFont expected = readConsoleFont(font_test::gunzipped(path));
  ASSERT_TRUE(expected.table);
  for (Charset charset : {Charset::kCp437, Charset::kLatin1}) {
    const ImportedFont font = importFont(bytes, path, {charset, {}});
    ASSERT_EQ(font.table.width(), expected.width);
    ASSERT_EQ(font.table.height(), expected.height);
    int blank = 0;
    for (int code = 0; code < 256; ++code) {
      const auto found =
          expected.firstGlyph.find(unicodeOf(charset, static_cast<std::uint8_t>(code)));
      std::string glyph(expected.glyphBytes, '\0');
      // Code 0 must be blank even when the font has a glyph for the character, so it is counted as
      // blank here whatever the table says.
      if (code != 0 && found != expected.firstGlyph.end()) {
        glyph = expected.glyphs.substr(std::size_t{found->second} * expected.glyphBytes,
                                       expected.glyphBytes);
      } else {
        ++blank;
      }
      EXPECT_EQ(glyphOf(font, code), glyph) << GetParam() << " code " << code;
    }
    // The blank count includes code 0, which missingCodes leaves out; the + 1 makes up for it.
    EXPECT_EQ(font.missingCodes.size() + 1, static_cast<std::size_t>(blank));
  }
}

// A PSF1 of 256 glyphs, a PSF1 of 512 and a PSF2 two bytes wide; the last
// has the DOS screen symbols, so the cp437 smiley and house have glyphs.
INSTANTIATE_TEST_SUITE_P(Debian, ConsoleFontTest,
                         ::testing::Values("Lat15-Fixed16.psf.gz", "Uni2-VGA16.psf.gz",
                                           "Uni3-Terminus20x10.psf.gz"),
                         [](const ::testing::TestParamInfo<const char*>& tested) {
                           return font_test::caseName(tested.param);
                         });

TEST(ConsoleFontSymbolsTest, Cp437SymbolsAndLatin1LettersLandAtTheirCodes) {
  const std::string path = font_test::kConsoleFonts + "/Uni3-Terminus20x10.psf.gz";
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string bytes = *posix_test::readFile(path);
  const ImportedFont cp437 = importFont(bytes, path, {Charset::kCp437, {}});
  const ImportedFont latin1 = importFont(bytes, path, {Charset::kLatin1, {}});
  // A glyph of this font is 20 rows of 2 bytes. With another length the comparisons below would
  // differ whatever the glyphs held.
  const std::string blank(40, '\0');
  for (int code : {0x01, 0x02, 0x04, 0x7F, 0xB0, 0xDB})
    EXPECT_NE(glyphOf(cp437, code), blank) << code;
  // One letter under two charsets must give the same glyph.
  EXPECT_EQ(glyphOf(cp437, 0x82), glyphOf(latin1, 0xE9));  // é
  EXPECT_EQ(glyphOf(cp437, 0x9A), glyphOf(latin1, 0xDC));  // Ü
  EXPECT_EQ(glyphOf(cp437, 'A'), glyphOf(latin1, 'A'));
  // Guards the equalities above: they would also hold if the accented letter had been given the
  // plain letter's picture in both.
  EXPECT_NE(glyphOf(cp437, 0x82), glyphOf(cp437, 'e'));
}

// "Done when": every console font converts when its cell fits and is
// refused with the limit named when it does not.
TEST(ConsoleFontSetTest, EveryConsoleFontConvertsOrIsRefusedWithTheLimit) {
  GLYPHFONT_REQUIRE_FILE(font_test::kConsoleFonts + "/Lat15-Fixed16.psf.gz");
  DIR* dir = opendir(font_test::kConsoleFonts.c_str());
  ASSERT_NE(dir, nullptr);
  int converted = 0, refused = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Matches .psf and .psf.gz and passes over "." and ".." and unrelated files.
    if (name.find(".psf") == std::string::npos) continue;
    const std::string path = font_test::kConsoleFonts + "/" + name;
    const std::string plain = font_test::gunzipped(path);
    const ConsoleFont expected = readConsoleFont(plain);
    // Rows are padded to whole bytes: a width of 9 needs (9 + 7) / 8 = 2.
    const unsigned rowBytes = (expected.width + 7) / 8;
    // Worked out from the separate reading of the header, so the importer's verdict is compared
    // with the limits and not with itself. A 16x128 cell passes the first two limits and fails the
    // third with 256 bytes.
    const bool fits =
        expected.width <= 255 && expected.height <= 255 && expected.height * rowBytes <= 255;
    try {
      const ImportedFont font = importFont(*posix_test::readFile(path), path, {});
      EXPECT_TRUE(fits) << name;
      EXPECT_EQ(font.table.width(), expected.width) << name;
      EXPECT_EQ(font.table.height(), expected.height) << name;
      EXPECT_EQ(font.unicodeMapped, expected.table) << name;
      ++converted;
    } catch (const ToolError& error) {
      // A refusal is right just when the cell is too big; a font that fits but is refused for
      // another cause fails here with that cause shown.
      EXPECT_FALSE(fits) << name << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find("over the .fnt limit of 255"), std::string::npos)
          << error.what();
      ++refused;
    }
  }
  closedir(dir);
  std::cout << "console fonts: " << converted << " converted, " << refused << " refused\n";
  // Without this a folder in which no font converted, or none was found, would pass.
  EXPECT_GT(converted, 0);
}

}  // namespace
}  // namespace glyphray
