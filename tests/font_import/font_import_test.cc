/*
 * Checks the exact wording of the one-line import report, using an ImportedFont filled in by hand
 * so that no font file is read.
 */
#include "font_import/font_import.h"

#include <gtest/gtest.h>

namespace glyphray {
namespace {

TEST(SummaryLineTest, SaysWhatWasReadTheCellAndTheBlankCodesInRuns) {
  ImportedFont font;
  font.table = GlyphTable(12, 20);
  font.source = "BDF font, 20 px strike";
  // Two neighbouring codes are enough for a run, as 0x7F and 0x80 show, while 0x05 and 0xFF have
  // no neighbour and stand alone.
  font.missingCodes = {0x01, 0x02, 0x03, 0x05, 0x7F, 0x80, 0xFF};
  font.cutPixels = 4;
  EXPECT_EQ(summaryLine(font, "in.bdf", "out.fnt", Charset::kLatin1),
            "in.bdf: BDF font, 20 px strike -> out.fnt: 256 codes (latin1), cell 12x20, 40 "
            "bytes/char; 7 without a glyph (blank): 0x01-0x03, 0x05, 0x7F-0x80, 0xFF; 4 pixels "
            "outside the cell cut off");
  font.unicodeMapped = false;
  font.missingCodes = {};
  font.cutPixels = 0;
  EXPECT_EQ(summaryLine(font, "a", "b", Charset::kCp437),
            "a: BDF font, 20 px strike -> b: 256 codes (no Unicode map: code c is the font's glyph "
            "c, --charset not used), cell 12x20, 40 bytes/char; every code but 0 has a glyph");
}

}  // namespace
}  // namespace glyphray
