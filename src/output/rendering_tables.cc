#include "output/rendering_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "output/number_rendering.h"

namespace glyphray {
namespace {

constexpr std::size_t kTableSize = 2 * kTableHalves;

std::uint32_t fieldWidth(const TemplateField& f) {
  return f.positions + (f.hasPoint ? 1u + f.fractionDigits : 0u);
}

// A table entry is one kEntryWord-byte word, so that a rendering is copied
// whole: as the word lies in memory, its first seven bytes hold the
// rendering's characters and the last byte its length.
constexpr int kLengthShift = std::endian::native == std::endian::little ? 56 : 0;

std::uint32_t entryLength(std::uint64_t entry) {
  return static_cast<std::uint8_t>(entry >> kLengthShift);
}

// An entry not rendered yet.
constexpr std::uint64_t kNotRendered = ~std::uint64_t{0};

// The shortcut's rendering of the value twice / 2 in the plain field `f`
// as a table entry: length 0 where the shortcut gives none or one longer
// than an entry holds (the general path then renders the value).
std::uint64_t tableEntry(const TemplateField& f, std::int64_t twice) {
  char text[kMaxNumberText];
  const char* end = renderHalfIntegral(f, twice, text);
  char bytes[kEntryWord] = {};
  if (end != nullptr && end - text <= static_cast<std::ptrdiff_t>(kMaxEntryText)) {
    const auto length = static_cast<std::size_t>(end - text);
    std::memcpy(bytes, text, length);
    bytes[kEntryWord - 1] = static_cast<char>(length);
  }
  std::uint64_t entry;
  std::memcpy(&entry, bytes, sizeof entry);
  return entry;
}

// The table for the shape of the plain field `f`, kept for the life of the
// program; its entries are rendered as values first need them, so that a
// run pays only for the values its fonts use.
std::uint64_t* renderingTable(const TemplateField& f) {
  struct Table {
    std::uint8_t positions;
    bool hasPoint;
    std::uint8_t fractionDigits;
    std::unique_ptr<std::uint64_t[]> entries;
  };
  // The program has one thread; the tables are not shared between threads.
  static std::vector<Table> tables;
  for (Table& t : tables) {
    if (t.positions == f.positions && t.hasPoint == f.hasPoint &&
        t.fractionDigits == f.fractionDigits) {
      return t.entries.get();
    }
  }
  auto entries = std::make_unique<std::uint64_t[]>(kTableSize);
  std::fill_n(entries.get(), kTableSize, kNotRendered);
  tables.push_back(Table{f.positions, f.hasPoint, f.fractionDigits, std::move(entries)});
  return tables.back().entries.get();
}

// The bytes of a rendering `width` characters long in an entry, by width.
constexpr std::uint64_t widthMask(std::size_t width) {
  const std::uint64_t low = width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
  return std::endian::native == std::endian::little ? low : ~(~std::uint64_t{0} >> (8 * width));
}
constexpr std::uint64_t kWidthMasks[] = {widthMask(0), widthMask(1), widthMask(2), widthMask(3),
                                         widthMask(4), widthMask(5), widthMask(6), widthMask(7)};

}  // namespace

void TabledLine::prepare(std::span<const TemplatePiece> pieces, std::string_view tail) {
  if (pieces.empty() || pieces.size() > kMaxTabledFields) return;
  std::string literals;
  std::string skeleton;
  std::size_t room = tail.size() + kLiteralPiece;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const TemplatePiece& piece = pieces[i];
    const std::uint32_t width = fieldWidth(piece.field);
    if (!piece.field.isPlain() || width == 0 || width > kMaxEntryText) return;
    // The literal text before a field starts within the skeleton's length,
    // checked below, so its place and length fit a byte.
    fields_[i] = Field{renderingTable(piece.field),
                       static_cast<std::uint8_t>(skeleton.size() + piece.literal.size()),
                       static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(literals.size()),
                       static_cast<std::uint8_t>(piece.literal.size())};
    shapes_[i] = piece.field;
    literals += piece.literal;
    skeleton += piece.literal;
    skeleton.append(width, ' ');
    room += piece.literal.size() + kMaxEntryText;
  }
  const std::size_t tailBegin = literals.size();
  literals += tail;
  skeleton += tail;
  // A field's word may reach kMaxEntryText bytes past the skeleton's end.
  if (skeleton.size() + kMaxEntryText > kSkeletonRoom) return;
  // Never taken: line_room.h proves every line within the skeleton's room
  // stays within kMaxTabledRoom.
  if (room > kMaxTabledRoom) return;
  literals.append(kLiteralPiece, '\0');
  literals_ = std::move(literals);
  std::copy(skeleton.begin(), skeleton.end(), skeleton_.begin());
  skeletonLength_ = static_cast<std::uint8_t>(skeleton.size());
  tailBegin_ = static_cast<std::uint8_t>(tailBegin);
  tailLength_ = static_cast<std::uint8_t>(tail.size());
  count_ = static_cast<std::uint8_t>(pieces.size());
  room_ = static_cast<std::uint32_t>(std::max(room, kSkeletonRoom));
}

// mergeRenderings() and layOut() take the number of fields as a constant
// for the usual lines, so that their loops unroll.

template <std::size_t kFields>
[[gnu::always_inline]] inline bool TabledLine::mergeRenderings(const std::int32_t* twice,
                                                               char* p) const {
  const std::size_t count = kFields != 0 ? kFields : count_;
  for (std::size_t i = 0; i < count; ++i) {
    const Field& field = fields_[i];
    const auto index = static_cast<std::uint64_t>(std::int64_t{twice[i]} + kTableHalves);
    if (index >= kTableSize) return false;
    const std::uint64_t entry = field.renderings[index];
    if (entryLength(entry) != field.width) return false;
    std::uint64_t around;
    std::memcpy(&around, skeleton_.data() + field.offset, sizeof around);
    const std::uint64_t mask = kWidthMasks[field.width];
    const std::uint64_t word = (entry & mask) | (around & ~mask);
    std::memcpy(p + field.offset, &word, sizeof word);
  }
  return true;
}

template <std::size_t kFields>
[[gnu::always_inline]] inline char* TabledLine::layOut(const std::int32_t* twice, char* p) const {
  const std::size_t count = kFields != 0 ? kFields : count_;
  const char* const literals = literals_.data();
  for (std::size_t i = 0; i < count; ++i) {
    const Field& field = fields_[i];
    const auto index = static_cast<std::uint64_t>(std::int64_t{twice[i]} + kTableHalves);
    if (index >= kTableSize) return nullptr;
    const std::uint64_t entry = field.renderings[index];
    // Neither 0 (none) nor kNotRendered.
    if (entryLength(entry) - 1u >= kMaxEntryText) return nullptr;
    p = copyLiteral(p, literals + field.literalBegin, field.literalLength);
    // The whole entry: the following literal text overwrites the rest.
    std::memcpy(p, &entry, sizeof entry);
    p += entryLength(entry);
  }
  return copyLiteral(p, literals + tailBegin_, tailLength_);
}

void TabledLine::renderEntries(const std::int32_t* twice) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const auto index = static_cast<std::uint64_t>(std::int64_t{twice[i]} + kTableHalves);
    if (index >= kTableSize) continue;
    std::uint64_t& entry = fields_[i].renderings[index];
    if (entry == kNotRendered) entry = tableEntry(shapes_[i], twice[i]);
  }
}

char* TabledLine::fillPair(const std::int32_t* twice, char* p) const {
  char* const end = layOut<2>(twice, p);
  return end != nullptr ? end : fillAfterRendering(twice, p);
}

char* TabledLine::fillMany(const std::int32_t* twice, char* p) const {
  std::memcpy(p, skeleton_.data(), kSkeletonRoom);
  const bool merged = count_ == 6 ? mergeRenderings<6>(twice, p)  // a triangle
                                  : mergeRenderings<0>(twice, p);
  if (merged) return p + skeletonLength_;
  char* const end = layOut<0>(twice, p);
  return end != nullptr ? end : fillAfterRendering(twice, p);
}

char* TabledLine::fillAfterRendering(const std::int32_t* twice, char* p) const {
  // A value out of range, or one not rendered yet.
  renderEntries(twice);
  return layOut<0>(twice, p);
}

}  // namespace glyphray
