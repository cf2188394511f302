// Laying out lines of characters with the glyphs of a font: each character
// takes its glyph, moves the pen by the glyph's advance, and each line sits
// one line height below the last.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text_model/text_lines.h"
#include "text_model/text_model.h"

namespace glyphray {

// Where the glyphs of a layout come from: a font opened at one size, or the
// objects of a scene file.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // The glyph `character` takes, or nothing when the source has none for it.
  virtual std::optional<GlyphPixels> glyphFor(char32_t character) = 0;
  virtual int ascender() const = 0;   // pixels from a line's top to its baseline
  virtual int descender() const = 0;  // pixels from the baseline to the line's bottom
  // Every glyph advances by the same amount: kept as the cell by --monospace.
  virtual bool monospaced() const = 0;
};

enum class Align { kLeft, kCenter, kRight };

struct LayoutOptions {
  Align align = Align::kCenter;
  int spacing = 0;      // extra pixels between two characters of a line
  int lineSpacing = 0;  // extra pixels between two lines
  bool mirror = false;  // reflect the whole text left to right
  // Every character advances by the widest advance among the glyphs the
  // text uses, its glyph centred in that cell.
  bool monospace = false;
  int wrapColumns = 0;  // break lines longer than this at blanks (0: never)
  PixelMode mode = PixelMode::kBoxes;
  double heightMm = 10;  // one line of the font (ascender + descender), in mm
};

// A character of TEXT the layout could not show as it should.
struct MissingGlyph {
  TextCharacter at;    // its first place in TEXT
  int count = 0;       // how often TEXT has it
  bool blank = false;  // the font has a glyph for it, but without a lit pixel
};

struct Layout {
  TextModel model;
  std::vector<MissingGlyph> missing;  // in order of first appearance
  // Characters of TEXT other than blanks and their share that landed on a
  // missing or blank glyph, for hints about a wrong charset.
  long shownCharacters = 0;
  long missedCharacters = 0;
};

// Lays out `lines` with the glyphs of `source`. A character without a glyph
// is left out, its place a gap as wide as a blank; a glyph without a lit
// pixel for a character that is not a kind of blank is kept, and both are
// listed in `missing`. Throws ToolError for spacings that would make
// characters or lines go backwards (the message names the limit).
Layout layOut(const std::vector<TextLine>& lines, GlyphSource& source,
              const LayoutOptions& options);

// The one warning line naming every missing glyph of `layout`, without the
// program's name; empty when nothing is missing. `fontName` names the font
// or the scene file.
std::string missingGlyphWarning(const Layout& layout, const std::string& fontName);

// Whether `character` is drawn without ink by design (blanks, spaces of
// every width, format controls), so that a blank glyph for it is no loss.
bool isBlankByDesign(char32_t character);

}  // namespace glyphray
