// Rendering tables and whole-line fills, the formatter's fastest path and
// its own business: callers reach it only through
// PreparedTemplate::fillTabled().
//
// The pixel lines of a large font render millions of values that are small
// halves or whole numbers in a handful of plain field shapes. Each shape
// gets one table of the shortcut's renderings (renderHalfIntegral()), so
// that a whole line is its literal text with the fields dropped in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "output/line_room.h"
#include "output/template_scan.h"

namespace glyphray {

// Values from -kTableHalves / 2 to (kTableHalves - 1) / 2, in halves: room
// for every pixel coordinate, as X-size and Y-size are at most 255 (the walk
// reaches x = 256 with the surplus pixels of a row's last byte).
constexpr std::int64_t kTableHalves = 1024;

// One field of a template and the literal text before it.
struct TemplatePiece {
  std::string_view literal;
  TemplateField field;
};

// A template's line as the tables fill it.
class TabledLine {
 public:
  // The line of a template made of `pieces` and the literal text `tail`
  // after the last field. It serves (fieldCount() > 0) when every field is
  // plain and at most kMaxEntryText wide, there are at most
  // kMaxTabledFields of them, and the line fits kSkeletonRoom.
  TabledLine() = default;
  void prepare(std::span<const TemplatePiece> pieces, std::string_view tail);

  std::size_t fieldCount() const { return count_; }
  // The room fill() needs at p: at most kMaxTabledRoom; 0 when it never
  // serves.
  std::size_t room() const { return room_; }

  // Writes the line for the values twice[i] / 2 at p and returns its end,
  // or nullptr when a value is outside the tables' range or its field's
  // table holds no rendering for it. Writes up to room() bytes at p.
  char* fill(std::span<const std::int32_t> twice, char* p) const {
    if (count_ == 0 || twice.size() != count_) return nullptr;
    return count_ == 2 ? fillPair(twice.data(), p) : fillMany(twice.data(), p);
  }

 private:
  // A field's table of renderings for its shape (filled on first use), its
  // place and width in the skeleton line, and the literal text before it
  // in literals_.
  struct Field {
    std::uint64_t* renderings;
    std::uint8_t offset;
    std::uint8_t width;
    std::uint8_t literalBegin;
    std::uint8_t literalLength;
  };

  // fill() for a pixel's x and y: with this little to fill, laying out the
  // pieces costs no more than filling the skeleton, and it takes the
  // renderings that overflow their field ("%100" in "##") in its stride.
  char* fillPair(const std::int32_t* twice, char* p) const;
  // fill() for more fields: the skeleton with every rendering its field's
  // width, the usual line; or else the pieces laid out.
  char* fillMany(const std::int32_t* twice, char* p) const;
  // fill() once the values not rendered yet have their entries: a value is
  // rendered the first time a line needs it.
  char* fillAfterRendering(const std::int32_t* twice, char* p) const;
  // In mergeRenderings() and layOut(), kFields is the number of fields, or 0
  // for count_ of them.
  //
  // Merges the renderings of the values twice[i] / 2 into the skeleton line
  // at p, each with the skeleton's own bytes around it into one word;
  // false when a value is out of the tables' range or its entry is not its
  // field's width (or not rendered yet).
  template <std::size_t kFields>
  bool mergeRenderings(const std::int32_t* twice, char* p) const;
  // Lays out the literal text and the renderings of the values
  // twice[i] / 2 at p and returns the end; nullptr when a value is out of
  // the tables' range or its entry is not rendered yet or cannot be.
  template <std::size_t kFields>
  char* layOut(const std::int32_t* twice, char* p) const;
  // Renders the entries of the values twice[i] / 2 that are not rendered
  // yet.
  void renderEntries(const std::int32_t* twice) const;

  // What fill() reads, kept in the line itself: the fields, the literal
  // text (padded by kLiteralPiece) and the line when every rendering has
  // its field's width, the literal text with blanks for the fields.
  std::uint8_t count_ = 0;
  std::uint8_t skeletonLength_ = 0;
  std::uint8_t tailBegin_ = 0;
  std::uint8_t tailLength_ = 0;
  std::uint32_t room_ = 0;
  std::array<Field, kMaxTabledFields> fields_{};
  std::string literals_;
  alignas(16) std::array<char, kSkeletonRoom> skeleton_{};
  // The fields' shapes, for rendering entries on first use.
  std::array<TemplateField, kMaxTabledFields> shapes_{};
};

}  // namespace glyphray
