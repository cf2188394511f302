/*
 * Lays out short texts with made-up glyphs of known sizes and compares pens, lit pixels, warnings
 * and errors with values worked out by hand. layOutText splits the text and runs the layout, and
 * pensOf takes the x positions from the result. The font counts its lookups over its whole life,
 * so a test that checks them needs a font not used before.
 */
#include "text_model/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/tool_error.h"

namespace glyphray {
namespace {

// A font of hand-made glyphs: each one a single column of `height` lit
// pixels, as wide as given, so that where it lands shows in the lit box.
class FakeFont : public GlyphSource {
 public:
  FakeFont(int ascender, int descender) : ascender_(ascender), descender_(descender) {}
  // Fills the whole box of width by ascender_ pixels. As top equals the height, the lowest row
  // sits right on the baseline. Adding a character again replaces its glyph.
  void add(char32_t c, int width, int advance, int left = 0, bool lit = true) {
    GlyphPixels glyph;
    glyph.width = width;
    glyph.height = ascender_;
    glyph.left = left;
    glyph.top = ascender_;
    glyph.advance = advance;
    glyph.lit.assign(static_cast<std::size_t>(width * ascender_), lit ? 1 : 0);
    glyphs_[c] = glyph;
  }
  std::optional<GlyphPixels> glyphFor(char32_t c) override {
    // Counted before the search, so characters the font lacks are counted too.
    ++lookups[c];
    auto found = glyphs_.find(c);
    if (found == glyphs_.end()) return std::nullopt;
    return found->second;
  }
  int ascender() const override { return ascender_; }
  int descender() const override { return descender_; }
  bool monospaced() const override { return false; }
  std::map<char32_t, int> lookups;

 private:
  int ascender_;
  int descender_;
  std::map<char32_t, GlyphPixels> glyphs_;
};

// The expected numbers below rest on these values: advances of 3 for 'i', 9 for 'm' and 4 for the
// blank, and a line height of 8 + 2 = 10.
FakeFont proportional() {
  FakeFont font(8, 2);
  font.add('i', 1, 3, 1);  // narrow
  font.add('m', 7, 9, 1);  // wide
  font.add(' ', 0, 4, 0);
  font.add('.', 1, 2, 0, false);  // a glyph without ink
  return font;
}

Layout layOutText(const char* text, GlyphSource& font, LayoutOptions options = {}) {
  return layOut(splitText(text, "TEXT"), font, options);
}

std::vector<long> pensOf(const Layout& layout) {
  std::vector<long> pens;
  for (const Placement& placement : layout.model.placements) pens.push_back(placement.x);
  return pens;
}

TEST(LayoutTest, EachGlyphAdvancesByItsOwnWidth) {
  FakeFont font = proportional();
  LayoutOptions options;
  options.align = Align::kLeft;
  Layout layout = layOutText("imi m", font, options);
  // Each pen is the sum of the advances before it: 3, then 3 + 9 = 12, then 15, then 19 after the
  // blank.
  EXPECT_EQ(pensOf(layout), (std::vector<long>{0, 3, 12, 15, 19}));
  // Looked up once each, kept once each.
  EXPECT_EQ(font.lookups['i'], 1);
  // Five placements share three glyphs: 'i', 'm' and the blank.
  EXPECT_EQ(layout.model.glyphs.size(), 3u);
  const PixelBox box = layout.model.litBox();
  EXPECT_EQ(box.x0, 1);
  // The last pen, plus the left offset and width of 'm'. The box's right edge is one past the last
  // lit pixel.
  EXPECT_EQ(box.x1, 19 + 1 + 7);
  EXPECT_EQ(box.y0, 0);
  EXPECT_EQ(box.y1, 8);
  EXPECT_EQ(layout.model.lineHeight, 10);
  EXPECT_DOUBLE_EQ(layout.model.pixelMm, 1.0);  // 10 mm over 10 pixels
}

TEST(LayoutTest, OptionsMovePensAsAsked) {
  // "mm" is 18 wide and "i" is 3, so the short line starts at 15 when right-aligned and at 7 when
  // centred, 7.5 rounded down. Spacing is added to each advance: with 2, the pens go 0, 3 + 2 = 5,
  // 5 + 9 + 2 = 16. Line spacing 3 makes each baseline drop 10 + 3 = 13, and y grows upwards, so
  // baselines are negative.
  const struct {
    const char* name;
    LayoutOptions options;
    const char* text;
    std::vector<long> pens;
    std::vector<long> baselines;
  } kCases[] = {
      {"centred lines", {}, "mm\ni", {0, 9, 7}, {0, 0, -10}},
      {"right", {Align::kRight}, "mm\ni", {0, 9, 15}, {0, 0, -10}},
      {"left", {Align::kLeft}, "mm\ni", {0, 9, 0}, {0, 0, -10}},
      {"spacing", {Align::kLeft, 2}, "imi", {0, 5, 16}, {0, 0, 0}},
      {"negative spacing", {Align::kLeft, -2}, "imi", {0, 1, 8}, {0, 0, 0}},
      {"line spacing", {Align::kLeft, 0, 3}, "i\ni\ni", {0, 0, 0}, {0, -13, -26}},
      // Every cell 9 wide, 'i' centred in it: (9 - 3) / 2.
      {"monospace", {Align::kLeft, 0, 0, false, true}, "imi", {3, 9, 21}, {0, 0, 0}},
  };
  for (const auto& c : kCases) {
    FakeFont font = proportional();
    Layout layout = layOutText(c.text, font, c.options);
    EXPECT_EQ(pensOf(layout), c.pens) << c.name;
    std::vector<long> baselines;
    for (const Placement& p : layout.model.placements) baselines.push_back(p.y);
    EXPECT_EQ(baselines, c.baselines) << c.name;
  }
}

TEST(LayoutTest, MirrorReflectsEveryPixel) {
  FakeFont font(2, 0);
  font.add('a', 2, 3, 0);
  font.add('b', 1, 2, 1);
  LayoutOptions plain;
  plain.align = Align::kLeft;
  LayoutOptions mirror = plain;
  mirror.mirror = true;
  // Gives the position of every lit pixel in model coordinates. Columns run right from the pen
  // plus the left offset, while rows run down from the top: with top 2, row 0 is at y 1 and row 1
  // at y 0. Sorting lets two layouts be compared whatever order their glyphs were placed in.
  auto litPixels = [](const TextModel& model) {
    std::vector<std::pair<long, long>> pixels;
    for (const Placement& p : model.placements) {
      const GlyphPixels& g = model.glyphs[p.glyph];
      for (int row = 0; row < g.height; ++row) {
        for (int column = 0; column < g.width; ++column) {
          if (g.at(column, row)) pixels.push_back({p.x + g.left + column, p.y + g.top - 1 - row});
        }
      }
    }
    std::sort(pixels.begin(), pixels.end());
    return pixels;
  };
  auto straight = litPixels(layOutText("ab", font, plain).model);
  auto reflected = litPixels(layOutText("ab", font, mirror).model);
  // A pixel at x covers x to x + 1, so its reflection starts at -x - 1. The pixel of 'b' at 3 + 1
  // = 4 goes to -5; plain negation would be one pixel off.
  for (auto& pixel : straight) pixel.first = -pixel.first - 1;
  std::sort(straight.begin(), straight.end());
  EXPECT_EQ(reflected, straight);
}

TEST(LayoutTest, ListsEveryMissingOrBlankGlyphOnce) {
  FakeFont font = proportional();
  Layout layout = layOutText("i€m €\n.Ω", font);
  // Four characters fail but '€' fails twice, so there are three entries. The warning names the
  // missing glyphs before the blank one, although '.' comes before 'Ω' in the text.
  ASSERT_EQ(layout.missing.size(), 3u);
  EXPECT_EQ(missingGlyphWarning(layout, "font.ttf"),
            "font.ttf has no glyph for '€' (U+20AC) at line 1, column 2 (2 times), 'Ω' (U+03A9) "
            "at line 2, column 2; only a blank glyph for '.' (U+002E) at line 2, column 1; left "
            "as gaps");
  // The blank needs no mention; 6 characters to show, 4 missed.
  EXPECT_EQ(layout.shownCharacters, 6);
  EXPECT_EQ(layout.missedCharacters, 4);
  // A missing glyph leaves the gap of a blank.
  EXPECT_EQ(layout.model.placements[1].x - layout.model.placements[0].x, 3 + 4);
  // With a glyph with ink for each character, the warning is empty.
  EXPECT_EQ(missingGlyphWarning(layOutText("im", font), "f"), "");
}

TEST(LayoutTest, RefusesSpacingsThatGoBackwards) {
  FakeFont font = proportional();
  // Returns the error's text, or an empty string when the layout is accepted.
  auto errorOf = [&](int spacing, int lineSpacing) -> std::string {
    LayoutOptions options;
    options.spacing = spacing;
    options.lineSpacing = lineSpacing;
    try {
      layOutText("im", font, options);
    } catch (const ToolError& error) {
      return error.what();
    }
    return "";
  };
  EXPECT_EQ(errorOf(-2, -9), "");  // 'i' still moves one pixel; lines one apart
  // A step of zero is refused too: 'i' advances 3, so -3 would leave it in place.
  EXPECT_EQ(errorOf(-3, 0),
            "--spacing -3 would move characters backwards: with this font and text it can be -2 "
            "at the least");
  // Likewise, a line height of 10 less 10 would put the lines on top of each other.
  EXPECT_EQ(errorOf(0, -10),
            "--line-spacing -10 would move lines upwards: with this font it can be -9 at the "
            "least");
}

}  // namespace
}  // namespace glyphray
