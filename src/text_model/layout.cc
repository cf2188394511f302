/*
 * Turns lines of characters into a model made of a table of distinct glyphs and placements that
 * index into it. The layout runs in passes: look up glyphs and record the missing ones, check the
 * spacings, measure the lines, place the glyphs, and mirror last. Measuring has to precede
 * placing, because centred and right-aligned lines start at an offset from the widest one. The
 * list of missing glyphs is then worded as a single warning.
 */
#include "text_model/layout.h"

#include <algorithm>
#include <unordered_map>

#include "base/tool_error.h"

namespace glyphray {
namespace {

bool anyLit(const GlyphPixels& glyph) {
  return std::find(glyph.lit.begin(), glyph.lit.end(), 1) != glyph.lit.end();
}

// The same glyph reflected left to right within its advance.
GlyphPixels mirrored(const GlyphPixels& glyph) {
  GlyphPixels out = glyph;
  // With left 1, width 3 and advance 6, two pixels are free on the right, so the mirrored left is
  // 6 - 1 - 3 = 2.
  out.left = glyph.advance - glyph.left - glyph.width;
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width; ++column) {
      out.lit[static_cast<std::size_t>(row * glyph.width + column)] =
          glyph.lit[static_cast<std::size_t>(row * glyph.width + glyph.width - 1 - column)];
    }
  }
  return out;
}

std::string listOf(const std::vector<const MissingGlyph*>& glyphs) {
  std::string out;
  for (const MissingGlyph* glyph : glyphs) {
    if (!out.empty()) out += ", ";
    out += describeCharacter(glyph->at.character) + " at line " + std::to_string(glyph->at.line) +
           ", column " + std::to_string(glyph->at.column);
    if (glyph->count > 1) out += " (" + std::to_string(glyph->count) + " times)";
  }
  return out;
}

}  // namespace

bool isBlankByDesign(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

Layout layOut(const std::vector<TextLine>& lines, GlyphSource& source,
              const LayoutOptions& options) {
  Layout layout;
  TextModel& model = layout.model;
  model.mode = options.mode;
  model.ascender = source.ascender();
  model.lineHeight = source.ascender() + source.descender();
  if (model.lineHeight < 1) throw ToolError("the font's lines have no height");
  // heightMm covers ascender and descender together: 10 mm over 16 rows makes pixels of 0.625 mm.
  // The check above keeps the divisor positive.
  model.pixelMm = options.heightMm / model.lineHeight;
  model.lines = static_cast<int>(lines.size());

  // Each character's glyph, looked up once however often TEXT has it.
  std::unordered_map<char32_t, int> glyphOf;
  std::unordered_map<char32_t, std::size_t> missingAt;
  std::vector<std::vector<int>> indices(lines.size());
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (const TextCharacter& at : lines[l]) {
      // The -1 stays for a character without a glyph, so repeats neither ask the source again nor
      // pass for a glyph.
      auto [found, added] = glyphOf.try_emplace(at.character, -1);
      if (added) {
        if (std::optional<GlyphPixels> glyph = source.glyphFor(at.character)) {
          found->second = static_cast<int>(model.glyphs.size());
          model.glyphs.push_back(std::move(*glyph));
        }
      }
      const int index = found->second;
      indices[l].push_back(index);
      // The index is stored before this skip, so a blank still moves the pen; it just counts
      // neither as shown nor as missed.
      if (isBlankByDesign(at.character)) continue;
      ++layout.shownCharacters;
      const bool blank = index >= 0 && !anyLit(model.glyphs[static_cast<std::size_t>(index)]);
      if (index >= 0 && !blank) continue;
      ++layout.missedCharacters;
      // Maps the character to its entry in layout.missing, which keeps the order of first
      // appearance. An entry starts at count 0 because the increment below counts the first
      // occurrence too.
      auto [entry, first] = missingAt.try_emplace(at.character, layout.missing.size());
      if (first) layout.missing.push_back({at, 0, blank});
      ++layout.missing[entry->second].count;
    }
  }

  int cell = 0;
  for (const GlyphPixels& glyph : model.glyphs) cell = std::max(cell, glyph.advance);
  // Both measuring and placing go through this function, so the widths match the pen's steps.
  // Without a glyph it tries the text's own blank, then the source's, then half the line height
  // rounded up, 8 for a height of 15.
  auto advanceOf = [&](int index) {
    if (options.monospace) return cell;
    if (index >= 0) return model.glyphs[static_cast<std::size_t>(index)].advance;
    // A character without a glyph leaves the gap of a blank.
    auto blank = glyphOf.find(' ');
    if (blank != glyphOf.end() && blank->second >= 0) {
      return model.glyphs[static_cast<std::size_t>(blank->second)].advance;
    }
    std::optional<GlyphPixels> space = source.glyphFor(' ');
    return space ? space->advance : (model.lineHeight + 1) / 2;
  };

  int leastAdvance = 0;
  for (const auto& line : indices) {
    for (int index : line) {
      const int advance = advanceOf(index);
      // Zero advances are passed over, and 0 stands for nothing found yet.
      if (advance > 0 && (leastAdvance == 0 || advance < leastAdvance)) leastAdvance = advance;
    }
  }
  // With a least advance of 5 the limit is -4, which still leaves a step of 1 pixel.
  if (leastAdvance > 0 && options.spacing < 1 - leastAdvance) {
    throw ToolError("--spacing " + std::to_string(options.spacing) +
                    " would move characters backwards: with this font and text it can be " +
                    std::to_string(1 - leastAdvance) + " at the least");
  }
  if (options.lineSpacing < 1 - model.lineHeight) {
    throw ToolError("--line-spacing " + std::to_string(options.lineSpacing) +
                    " would move lines upwards: with this font it can be " +
                    std::to_string(1 - model.lineHeight) + " at the least");
  }

  std::vector<long> widths(lines.size(), 0);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    long pen = 0;
    for (std::size_t i = 0; i < indices[l].size(); ++i) {
      pen += advanceOf(indices[l][i]);
      // No spacing follows the last character: three characters of 6 with spacing 1 measure 20,
      // not 21.
      if (i + 1 < indices[l].size()) pen += options.spacing;
    }
    widths[l] = pen;
  }
  const long widest = lines.empty() ? 0 : *std::max_element(widths.begin(), widths.end());

  for (std::size_t l = 0; l < lines.size(); ++l) {
    long pen = 0;
    if (options.align == Align::kCenter) pen = (widest - widths[l]) / 2;
    if (options.align == Align::kRight) pen = widest - widths[l];
    // y grows upwards, so with a line height of 16 and line spacing 2 the second baseline is at
    // -18.
    const long baseline = -static_cast<long>(l) * (model.lineHeight + options.lineSpacing);
    for (std::size_t i = 0; i < indices[l].size(); ++i) {
      const int index = indices[l][i];
      if (index >= 0) {
        const int own = model.glyphs[static_cast<std::size_t>(index)].advance;
        // Shifts the glyph but not the pen: an advance of 5 in a cell of 8 moves it 1 pixel right.
        const long centred = options.monospace ? (cell - own) / 2 : 0;
        model.placements.push_back({static_cast<std::uint32_t>(index), pen + centred, baseline,
                                    lines[l][i].character, static_cast<int>(l)});
      }
      pen += advanceOf(index) + options.spacing;
    }
  }

  if (options.mirror) {
    // Placements share these glyphs, so each is mirrored once here. The advance is unchanged by
    // that, and a placement at x 10 with advance 6, covering 10 to 16, moves to -16.
    for (GlyphPixels& glyph : model.glyphs) glyph = mirrored(glyph);
    for (Placement& placement : model.placements) {
      // Reflecting about x = 0: the glyph's advance box lands on the other
      // side, and the glyph itself is reflected within it.
      placement.x = -placement.x - model.glyphs[placement.glyph].advance;
    }
  }
  return layout;
}

std::string missingGlyphWarning(const Layout& layout, const std::string& fontName) {
  std::vector<const MissingGlyph*> none;
  std::vector<const MissingGlyph*> blank;
  // Splits the entries by kind, so that both kinds together read "NAME has no glyph for ...; only
  // a blank glyph for ...; left as gaps".
  for (const MissingGlyph& glyph : layout.missing) (glyph.blank ? blank : none).push_back(&glyph);
  if (none.empty() && blank.empty()) return "";
  std::string out = fontName + " has";
  if (!none.empty()) out += " no glyph for " + listOf(none);
  if (!none.empty() && !blank.empty()) out += ";";
  if (!blank.empty()) out += " only a blank glyph for " + listOf(blank);
  return out + "; left as gaps";
}

}  // namespace glyphray
