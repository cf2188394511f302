// The Unicode font: glyphs, places, advances and metrics of real fonts
// checked against FreeType driven here directly, Unifont's .hex against
// Unifont's own outline build, PSF and charset-mapped fonts, and damaged
// and cut-short real fonts, which must fail or give what the whole font
// gives, never blank glyphs.
#include "font_import/unicode_font.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <set>
#include <variant>

#include "base/tool_error.h"
#include "font_import/font_import.h"
#include "font_import/font_test_support.h"

namespace glyphray {
namespace {

const std::string kUnifontHex = "/usr/share/unifont/unifont.hex";
const std::string kUnifontOtf = "/usr/share/fonts/opentype/unifont/unifont.otf";
const std::string kTerminusOtb = "/usr/share/fonts/opentype/terminus/terminus-normal.otb";

// FreeType on a font file, independently of the code under test.
class Oracle {
 public:
  // `size`: an outline font's pixel size, or a bitmap font's strike height.
  Oracle(const std::string& bytes, unsigned size, bool unicode = true) : bytes_(bytes) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                                 static_cast<FT_Long>(bytes_.size()), 0, &face_),
              0);
    if (unicode) {
      EXPECT_EQ(FT_Select_Charmap(face_, FT_ENCODING_UNICODE), 0);
    } else {
      EXPECT_EQ(FT_Set_Charmap(face_, face_->charmaps[0]), 0);
    }
    if (FT_IS_SCALABLE(face_)) {
      EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, size), 0);
    } else {
      for (int i = 0; i < face_->num_fixed_sizes; ++i) {
        if (face_->available_sizes[i].height == static_cast<FT_Short>(size))
          FT_Select_Size(face_, i);
      }
    }
  }
  ~Oracle() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  FT_Face face() const { return face_; }

  // The glyph at charmap code `code`, rendered monochrome, its advance
  // rounded to whole pixels.
  std::optional<GlyphImage> glyph(FT_ULong code) const {
    if (FT_Get_Char_Index(face_, code) == 0) return std::nullopt;
    EXPECT_EQ(FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_GlyphSlot slot = face_->glyph;
    GlyphImage image;
    image.width = static_cast<int>(slot->bitmap.width);
    image.height = static_cast<int>(slot->bitmap.rows);
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.advance = static_cast<int>((slot->advance.x + 32) / 64);
    for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
      for (unsigned x = 0; x < slot->bitmap.width; ++x) {
        const unsigned char byte =
            slot->bitmap.buffer[y * static_cast<unsigned>(slot->bitmap.pitch) + x / 8];
        image.lit.push_back((byte >> (7 - x % 8)) & 1);
      }
    }
    return image;
  }

  int ascender() const { return static_cast<int>((face_->size->metrics.ascender + 63) / 64); }
  int descender() const {
    const FT_Pos below = -face_->size->metrics.descender;
    return static_cast<int>(below >= 0 ? (below + 63) / 64 : below / 64);
  }

 private:
  std::string bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

std::string describe(const GlyphImage& glyph) {
  std::string text = std::to_string(glyph.width) + "x" + std::to_string(glyph.height) + " at " +
                     std::to_string(glyph.left) + "," + std::to_string(glyph.top) + " advance " +
                     std::to_string(glyph.advance) + "\n";
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      text += glyph.lit[static_cast<std::size_t>(y * glyph.width + x)] != 0 ? '#' : '.';
    }
    text += '\n';
  }
  return text;
}

// The lit pixels in baseline coordinates (x right of the pen, y up), which
// a glyph drawn in a trimmed box and one drawn in its whole cell share.
std::set<std::pair<int, int>> litAroundPen(const GlyphImage& glyph) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      if (glyph.lit[static_cast<std::size_t>(y * glyph.width + x)] != 0) {
        lit.emplace(glyph.left + x, glyph.top - y);
      }
    }
  }
  return lit;
}

std::string failure(const std::string& bytes, UnicodeFontOptions options,
                    const std::u32string& text = U"A") {
  try {
    const std::unique_ptr<UnicodeFont> font = openUnicodeFont(bytes, "f", options);
    for (char32_t c : text) font->glyph(c);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "no failure";
}

struct FreetypeCase {
  const char* path;
  unsigned size;
  std::u32string text;
};

class FreetypeGlyphTest : public ::testing::TestWithParam<FreetypeCase> {};

TEST_P(FreetypeGlyphTest, GlyphsPlacesAdvancesAndMetricsAreFreetypes) {
  const FreetypeCase& c = GetParam();
  GLYPHFONT_REQUIRE_FILE(c.path);
  const std::string bytes = *posix_test::readFile(c.path);
  const std::string plain =
      std::string(c.path).ends_with(".gz") ? font_test::gunzipped(c.path) : bytes;
  const Oracle oracle(plain, c.size);
  const std::unique_ptr<UnicodeFont> font = openUnicodeFont(bytes, c.path, {c.size, {}});
  EXPECT_EQ(font->metrics().ascender, oracle.ascender());
  EXPECT_EQ(font->metrics().descender, oracle.descender());
  EXPECT_EQ(font->metrics().monospaced, FT_IS_FIXED_WIDTH(oracle.face()));
  for (char32_t character : c.text) {
    const std::optional<GlyphImage> want = oracle.glyph(character);
    ASSERT_TRUE(want) << c.path << " has no U+" << std::hex << unsigned{character};
    const std::optional<GlyphImage> got = font->glyph(character);
    ASSERT_TRUE(got) << unsigned{character};
    EXPECT_EQ(describe(*got), describe(*want))
        << c.path << " U+" << std::hex << unsigned{character};
    EXPECT_TRUE(std::any_of(got->lit.begin(), got->lit.end(), [](std::uint8_t p) { return p; }));
    if (font->metrics().monospaced) {
      EXPECT_EQ(got->advance, font->metrics().cellWidth);
    }
  }
  // Never the missing-glyph box.
  EXPECT_FALSE(font->glyph(U'\U0010FFFD'));
}

// ₧ at 20 px bold, the sizes of a cell no .fnt can hold (DejaVu Serif at
// 96 px), a monospaced outline, and the bitmap strikes of an .otb and a PCF.
INSTANTIATE_TEST_SUITE_P(
    Debian, FreetypeGlyphTest,
    ::testing::Values(
        FreetypeCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 20,
                     U"\u20A7\u20AC\u03A9\u263AW"},
        FreetypeCase{"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 96, U"W\u00C9\u03A9g"},
        FreetypeCase{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 16, U"\u20AC\u03A9m"},
        FreetypeCase{"/usr/share/fonts/opentype/terminus/terminus-normal.otb", 16,
                     U"\u20AC\u03A9\u263Ag"},
        FreetypeCase{"/usr/share/fonts/X11/misc/6x13.pcf.gz", 13, U"\u20AC\u03A9g"}),
    [](const ::testing::TestParamInfo<FreetypeCase>& tested) {
      const std::string path = tested.param.path;
      return font_test::caseName(path.substr(path.rfind('/') + 1),
                                 static_cast<int>(tested.param.size));
    });

TEST(UnicodeFontTest, AProportionalWordAdvancesAsFreetypeSays) {
  const std::string path = font_test::kDejavuFonts + "/DejaVuSans.ttf";
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string bytes = *posix_test::readFile(path);
  const Oracle oracle(bytes, 24);
  const std::unique_ptr<UnicodeFont> font = openUnicodeFont(bytes, path, {24u, {}});
  EXPECT_FALSE(font->metrics().monospaced);
  const std::u32string word = U"Wavy fjord, illicit \u20AC";
  int want = 0, got = 0;
  std::set<int> advances;
  for (char32_t c : word) {
    want += oracle.glyph(c)->advance;
    got += font->glyph(c)->advance;
    advances.insert(font->glyph(c)->advance);
  }
  EXPECT_EQ(got, want);
  EXPECT_GT(advances.size(), 3u);
}

// DejaVu Serif at 96 px: glyphs past the .fnt's 255 bytes a character come
// whole from the Unicode font; the .fnt refuses the same size.
TEST(UnicodeFontTest, ACellPastTheFntLimitsOpens) {
  const std::string path = font_test::kDejavuFonts + "/DejaVuSerif.ttf";
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string bytes = *posix_test::readFile(path);
  const std::unique_ptr<UnicodeFont> font = openUnicodeFont(bytes, path, {96u, {}});
  const GlyphImage w = *font->glyph(U'W');
  EXPECT_GT(w.width * w.height / 8, 255);
  EXPECT_GT(font->metrics().ascender + font->metrics().descender, 100);
  try {
    importFont(bytes, "f", {Charset::kCp437, 96u});
    ADD_FAILURE() << "a 96 px .fnt was made";
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("over the .fnt limit of 255"), std::string::npos)
        << error.what();
  }
}

// Unifont's .hex against Unifont's outline build (Debian fonts-unifont), a
// separate file drawn from the same pixels: the same lit pixels about the
// pen, the same advance, the same baseline.
TEST(UnicodeFontTest, UnifontHexGivesWhatUnifontsOutlineBuildDraws) {
  GLYPHFONT_REQUIRE_FILE(kUnifontHex);
  GLYPHFONT_REQUIRE_FILE(kUnifontOtf);
  const Oracle oracle(*posix_test::readFile(kUnifontOtf), 16);
  posix_test::TempDir dir;
  const std::string hex = *posix_test::readFile(kUnifontHex);
  for (const std::string& bytes : {hex, font_test::gzipped(hex, dir)}) {
    const std::unique_ptr<UnicodeFont> font = openUnicodeFont(bytes, kUnifontHex, {});
    EXPECT_EQ(font->metrics().ascender, oracle.ascender());
    EXPECT_EQ(font->metrics().descender, oracle.descender());
    EXPECT_EQ(font->metrics().ascender, 14);
    EXPECT_EQ(font->metrics().descender, 2);
    EXPECT_FALSE(font->metrics().monospaced);
    for (char32_t c : std::u32string(U"\u20AC\u03A9\u4E2DAg\u263A")) {
      const GlyphImage got = *font->glyph(c);
      const GlyphImage want = *oracle.glyph(c);
      EXPECT_EQ(litAroundPen(got), litAroundPen(want)) << std::hex << unsigned{c} << "\n"
                                                       << describe(got) << describe(want);
      EXPECT_FALSE(litAroundPen(got).empty());
      EXPECT_EQ(got.advance, want.advance) << std::hex << unsigned{c};
    }
    EXPECT_EQ(font->glyph(U'\u4E2D')->advance, 16);
    EXPECT_EQ(font->glyph(U'A')->advance, 8);
    EXPECT_FALSE(font->glyph(U'\U000F0000'));
  }
  EXPECT_EQ(failure(hex, {15u, {}}), "f: no 15 px size (a .hex font 16 px high)");
}

// A PSF font's cell stands on its baseline; without a Unicode table a
// character takes the glyph at its code in the charset.
TEST(UnicodeFontTest, PsfGlyphsFillTheirCellAboveTheBaseline) {
  // Two glyphs 10x2: glyph 0 lists U+00E9 and lights its corners, glyph 1
  // lists A and lights pixel 9 of row 1.
  const std::string glyphs = std::string("\x80\x40\x00\x00\x00\x00\x00\x40", 8);
  const std::string mapped = font_test::psf2(2, 10, 2, glyphs,
                                             "\xC3\xA9\xFF"
                                             "A\xFF");
  const std::unique_ptr<UnicodeFont> font = openUnicodeFont(mapped, "f", {});
  EXPECT_EQ(font->metrics().ascender, 2);
  EXPECT_EQ(font->metrics().descender, 0);
  EXPECT_TRUE(font->metrics().monospaced);
  EXPECT_EQ(font->metrics().cellWidth, 10);
  EXPECT_TRUE(font->unicodeMapped());
  EXPECT_EQ(describe(*font->glyph(U'\u00E9')), "10x2 at 0,2 advance 10\n#........#\n..........\n");
  EXPECT_EQ(describe(*font->glyph(U'A')), "10x2 at 0,2 advance 10\n..........\n.........#\n");
  EXPECT_FALSE(font->glyph(U'B'));
  // Without the table: é is cp437 code 0x82, Latin-1 code 0xE9; only codes
  // below the glyph count have glyphs.
  std::string many(256 * 2, '\0');
  many[2 * 0x82] = '\x80';
  many[2 * 0xE9 + 1] = '\x80';
  const std::string unmapped = font_test::psf2(256, 8, 2, many, std::nullopt);
  const std::unique_ptr<UnicodeFont> cp437 = openUnicodeFont(unmapped, "f", {});
  const std::unique_ptr<UnicodeFont> latin1 =
      openUnicodeFont(unmapped, "f", {{}, Charset::kLatin1});
  EXPECT_FALSE(cp437->unicodeMapped());
  EXPECT_EQ(describe(*cp437->glyph(U'\u00E9')), "8x2 at 0,2 advance 8\n#.......\n........\n");
  EXPECT_EQ(describe(*latin1->glyph(U'\u00E9')), "8x2 at 0,2 advance 8\n........\n#.......\n");
  EXPECT_FALSE(latin1->glyph(U'\u20AC'));
  EXPECT_EQ(failure(unmapped, {3u, {}}), "f: no 3 px size (a PSF font 2 px high)");
  // Glyphs the file can hold but no picture needs: 2^27 pixels and more.
  EXPECT_EQ(
      failure(font_test::psf2(1, 65536, 2049, std::string(8192u * 2049, '\x01'), std::nullopt), {}),
      "f: glyphs of 65536x2049 pixels are over the limit of 134217728");
}

// A KOI8-R X11 font has no Unicode map: a character takes the glyph at its
// code in the charset, as FreeType's own charmap gives it.
TEST(UnicodeFontTest, AFontWithoutAUnicodeMapGoesThroughTheCharset) {
  const std::string path = font_test::kMiscFonts + "/10x20-KOI8-R.pcf.gz";
  GLYPHFONT_REQUIRE_FILE(path);
  const Oracle oracle(font_test::gunzipped(path), 20, false);
  const std::string bytes = *posix_test::readFile(path);
  for (auto [charset, code] :
       {std::pair{Charset::kCp437, 0x82}, std::pair{Charset::kLatin1, 0xE9}}) {
    const std::unique_ptr<UnicodeFont> font = openUnicodeFont(bytes, path, {{}, charset});
    EXPECT_FALSE(font->unicodeMapped());
    EXPECT_EQ(describe(*font->glyph(U'\u00E9')),
              describe(*oracle.glyph(static_cast<FT_ULong>(code))));
    EXPECT_EQ(describe(*font->glyph(U'A')), describe(*oracle.glyph('A')));
    EXPECT_FALSE(font->glyph(U'\u4E2D'));
  }
}

// The strike listing names every strike, whichever is chosen.
TEST(UnicodeFontTest, ABitmapFontNamesEveryStrike) {
  GLYPHFONT_REQUIRE_FILE(kTerminusOtb);
  const std::string bytes = *posix_test::readFile(kTerminusOtb);
  const Oracle oracle(bytes, 12);
  std::string sizes;
  for (int i = 0; i < oracle.face()->num_fixed_sizes; ++i) {
    sizes += (i == 0 ? "" : ", ") + std::to_string(oracle.face()->available_sizes[i].height);
  }
  ASSERT_GT(oracle.face()->num_fixed_sizes, 2);
  EXPECT_NE(openUnicodeFont(bytes, "f", {})->description().find("12 px strike of " + sizes),
            std::string::npos);
  const std::unique_ptr<UnicodeFont> large = openUnicodeFont(bytes, "f", {20u, {}});
  EXPECT_NE(large->description().find("20 px strike of " + sizes), std::string::npos)
      << large->description();
  EXPECT_EQ(large->metrics().ascender + large->metrics().descender, 20);
  EXPECT_EQ(failure(bytes, {13u, {}}), "f: no 13 px strike (the font has " + sizes + " px)");
  EXPECT_NE(importFont(bytes, "f", {Charset::kCp437, 32u}).source.find("32 px strike of " + sizes),
            std::string::npos);
}

// Where an sfnt table lies in the file.
std::pair<std::size_t, std::size_t> sfntTable(const std::string& bytes, const std::string& tag) {
  const auto be = [&](std::size_t at, int n) {
    std::size_t value = 0;
    for (int i = 0; i < n; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
  };
  for (std::size_t i = 0; i < be(4, 2); ++i) {
    const std::size_t record = 12 + 16 * i;
    if (bytes.substr(record, 4) == tag) return {be(record + 8, 4), be(record + 12, 4)};
  }
  ADD_FAILURE() << "no " << tag;
  return {0, 0};
}

// DejaVu Sans with damage FreeType meets only when it draws: a glyph whose
// outline claims 0x7FFF contours, or a loca table of zeros (every glyph
// empty).
TEST(UnicodeFontTest, DamageFreetypeMeetsWhenDrawingIsNamedWithTheCharacter) {
  const std::string path = font_test::kDejavuFonts + "/DejaVuSans.ttf";
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string whole = *posix_test::readFile(path);
  const Oracle oracle(whole, 16);
  const auto [glyf, glyfLength] = sfntTable(whole, "glyf");
  const auto [loca, locaLength] = sfntTable(whole, "loca");
  const auto [head, headLength] = sfntTable(whole, "head");
  const bool longOffsets = whole[head + 51] != 0;
  const FT_UInt index = FT_Get_Char_Index(oracle.face(), 'A');
  // A plain copy: lambdas may not capture structured bindings in Clang 14.
  const std::size_t locaAt = loca;
  const auto at = [&](std::size_t i) -> std::size_t {
    if (longOffsets) {
      std::size_t value = 0;
      for (std::size_t b = 0; b < 4; ++b)
        value = value << 8 | static_cast<unsigned char>(whole[locaAt + 4 * i + b]);
      return value;
    }
    return 2 * (static_cast<std::size_t>(static_cast<unsigned char>(whole[locaAt + 2 * i])) << 8 |
                static_cast<unsigned char>(whole[locaAt + 2 * i + 1]));
  };
  std::string badA = whole;
  badA[glyf + at(index)] = '\x7F';
  badA[glyf + at(index) + 1] = '\xFF';
  EXPECT_EQ(failure(badA, {16u, {}}, U"B"), "no failure");
  // FreeType's words for the fault vary with its version.
  EXPECT_EQ(
      failure(badA, {16u, {}}, U"BA")
          .rfind("f: damaged TrueType font: the glyph of U+0041 cannot be loaded (FreeType error: ",
                 0),
      0u)
      << failure(badA, {16u, {}}, U"BA");
  try {
    importFont(badA, "f", {Charset::kCp437, 16u});
    ADD_FAILURE() << "a .fnt was made without A";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()).find("f: damaged TrueType font: the glyph of U+0041"), 0u)
        << error.what();
  }
  std::string emptyGlyphs = whole;
  std::fill(emptyGlyphs.begin() + static_cast<std::ptrdiff_t>(loca),
            emptyGlyphs.begin() + static_cast<std::ptrdiff_t>(loca + locaLength), '\0');
  EXPECT_EQ(failure(emptyGlyphs, {16u, {}}, U""),
            "f: damaged TrueType font: its first 32 glyphs render without a lit pixel");
  (void)glyfLength;
  (void)headLength;
}

TEST(UnicodeFontTest, RefusalsNameTheCause) {
  const std::string path = font_test::kDejavuFonts + "/DejaVuSans.ttf";
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string bytes = *posix_test::readFile(path);
  EXPECT_EQ(failure(bytes, {4097u, {}}),
            "f: a size of 4097 px is over the largest this program draws, 4096 px");
  EXPECT_EQ(failure(bytes, {}),
            "f: an outline font (TrueType): give its pixel size with --size PX");
  EXPECT_EQ(failure(std::string(300, 'q'), {}), "f: not a font (format not recognised)");
  EXPECT_EQ(failure("", {}), "f: not a font (the file is empty)");
  EXPECT_EQ(
      failure(bytes.substr(0, 53924), {16u, {}}).rfind("f: TrueType font cut short: its '", 0), 0u);
  EXPECT_EQ(openUnicodeFont(bytes, "f", {4096u, {}})->metrics().ascender,
            Oracle(bytes, 4096).ascender());
}

struct DamageCase {
  const char* path;
  std::optional<unsigned> size;
};

class DamagedFontTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  // The glyphs of the sample text, or the error's message.
  std::variant<std::vector<std::optional<GlyphImage>>, std::string> read(const std::string& bytes) {
    try {
      const std::unique_ptr<UnicodeFont> font = openUnicodeFont(bytes, "f", {GetParam().size, {}});
      std::vector<std::optional<GlyphImage>> glyphs;
      for (char32_t c : kSample) glyphs.push_back(font->glyph(c));
      return glyphs;
    } catch (const ToolError& error) {
      return std::string(error.what());
    }
  }

  static std::string text(const std::vector<std::optional<GlyphImage>>& glyphs) {
    std::string all;
    for (const auto& glyph : glyphs) all += glyph ? describe(*glyph) : "none\n";
    return all;
  }

  static bool anyLit(const std::vector<std::optional<GlyphImage>>& glyphs) {
    return std::any_of(glyphs.begin(), glyphs.end(), [](const std::optional<GlyphImage>& glyph) {
      return glyph &&
             std::any_of(glyph->lit.begin(), glyph->lit.end(), [](std::uint8_t p) { return p; });
    });
  }

  static constexpr std::u32string_view kSample = U"AgZ09\u00C9";
};

// Cut at many places, the font fails with its cause named or, cut only in
// parts nothing reads, gives the whole font's glyphs; with bytes flipped it
// fails or still draws, never silently blank. The .fnt import goes the same
// way.
TEST_P(DamagedFontTest, CutOrFlippedFontsFailOrDrawNeverBlank) {
  const std::string path = GetParam().path;
  GLYPHFONT_REQUIRE_FILE(path);
  const std::string whole =
      path.ends_with(".gz") ? font_test::gunzipped(path) : *posix_test::readFile(path);
  const auto wholeGlyphs = std::get<0>(read(whole));
  ASSERT_TRUE(anyLit(wholeGlyphs));
  std::vector<std::size_t> cuts = {1, 4, 12, 40, 100, 1000, whole.size() - 1};
  for (std::size_t part = 1; part < 40; ++part) cuts.push_back(whole.size() * part / 40);
  int failed = 0;
  for (std::size_t cut : cuts) {
    const auto result = read(whole.substr(0, cut));
    if (const std::string* message = std::get_if<std::string>(&result)) {
      ++failed;
      const bool named = message->find("cut short") != std::string::npos ||
                         message->find("truncated") != std::string::npos ||
                         message->find("damaged") != std::string::npos;
      EXPECT_TRUE(named || cut < 12) << "cut at " << cut << ": " << *message;
      EXPECT_EQ(message->rfind("f: ", 0), 0u) << *message;
    } else {
      EXPECT_EQ(text(std::get<0>(result)), text(wholeGlyphs)) << "cut at " << cut;
    }
  }
  EXPECT_GT(failed, 30);
  // Flips at spread-out places, the same every run.
  std::uint32_t seed = 12345;
  for (int flip = 0; flip < 60; ++flip) {
    seed = seed * 1103515245u + 12345u;
    std::string damaged = whole;
    const std::size_t at = seed % whole.size();
    damaged[at] = static_cast<char>(~damaged[at]);
    const auto result = read(damaged);
    if (const auto* glyphs = std::get_if<0>(&result)) {
      EXPECT_TRUE(anyLit(*glyphs)) << "byte " << at << " flipped";
    }
    try {
      const ImportedFont font = importFont(damaged, "f", {Charset::kCp437, GetParam().size});
      EXPECT_TRUE(std::any_of(font.table.bytes().begin(), font.table.bytes().end(),
                              [](std::uint8_t b) { return b != 0; }))
          << "byte " << at << " flipped";
    } catch (const ToolError&) {
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Debian, DamagedFontTest,
    ::testing::Values(DamageCase{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 16u},
                      DamageCase{"/usr/share/fonts/X11/misc/6x13.pcf.gz", {}},
                      DamageCase{"/usr/share/consolefonts/Lat15-Fixed16.psf.gz", {}},
                      DamageCase{"/usr/share/fonts/opentype/terminus/terminus-bold.otb", 16u}),
    [](const ::testing::TestParamInfo<DamageCase>& tested) {
      const std::string path = tested.param.path;
      return font_test::caseName(path.substr(path.rfind('/') + 1));
    });

}  // namespace
}  // namespace glyphray
