// The numeric template formatter: renders typed values into the "#" fields
// of a template line. Every number GLYPHRAY writes goes through here.
//
// A template is literal text with fields in it. Numeric fields: "#"
// (one position each), "," before the point (a position and the thousands
// flag), ".###" (the point and fraction digits), a leading "$$" (dollar),
// "**" (asterisk fill), "**$" (both), a leading "+", a trailing "-" or "+",
// and "^^^^" / "^^^^^" for the exponent form. String fields: "!" (one
// character), "\  \" (two plus the blanks), "&" (the whole text). "_" makes
// the next character literal. A numeric field holds at most 24 characters
// before its exponent and trailing sign.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyphray {

// One value for a template field: its kind decides how it is rendered.
struct TemplateValue {
  enum class Kind : std::uint8_t { kInt16, kInt32, kSingle, kDouble, kText };

  static TemplateValue int16(std::int16_t v) {
    TemplateValue t;
    t.kind = Kind::kInt16;
    t.i16 = v;
    return t;
  }
  static TemplateValue int32(std::int32_t v) {
    TemplateValue t;
    t.kind = Kind::kInt32;
    t.i32 = v;
    return t;
  }
  static TemplateValue single(float v) {
    TemplateValue t;
    t.kind = Kind::kSingle;
    t.f32 = v;
    return t;
  }
  static TemplateValue dbl(double v) {
    TemplateValue t;
    t.kind = Kind::kDouble;
    t.f64 = v;
    return t;
  }
  static TemplateValue text(std::string_view v) {
    TemplateValue t;
    t.kind = Kind::kText;
    t.str = v;
    return t;
  }

  Kind kind = Kind::kInt16;
  union {
    std::int16_t i16;
    std::int32_t i32 = 0;
    float f32;
    double f64;
  };
  std::string_view str;
};

// Error numbers format() returns.
inline constexpr int kFormatOk = 0;
inline constexpr int kFormatIllegalFunctionCall = 5;
inline constexpr int kFormatTypeMismatch = 13;

// One field of a template, as the scan finds it.
struct TemplateField {
  enum class Kind : std::uint8_t { kNumeric, kString };
  enum class TrailingSign : std::uint8_t { kNone, kMinus, kPlus };
  // String field width of "&".
  static constexpr int kWholeText = -1;

  Kind kind = Kind::kNumeric;
  // Numeric: positions before the point (every "#" and ",", two for "$$" or
  // "**", three for "**$", one for a leading "+"), fraction digits after
  // the point, and the flags. positions + point + fractionDigits <= 24.
  std::uint8_t positions = 0;
  std::uint8_t fractionDigits = 0;
  bool hasPoint = false;
  bool thousands = false;
  bool dollar = false;
  bool asteriskFill = false;
  bool leadingPlus = false;
  TrailingSign trailingSign = TrailingSign::kNone;
  std::uint8_t exponentDigits = 0;  // 0: none; 2: "^^^^"; 3: "^^^^^"
  // String: characters taken from the text, or kWholeText.
  int width = 0;

  // Digits, a point and fraction digits only.
  bool isPlain() const {
    return kind == Kind::kNumeric && !thousands && !dollar && !asteriskFill && !leadingPlus &&
           trailingSign == TrailingSign::kNone && exponentDigits == 0;
  }
};

// A template scanned once, for templates that are filled many times: the
// literal text between the fields (escapes resolved) and the fields, up to
// the end of the template or up to a numeric field too long to use. Filling
// it gives exactly the bytes and errors of filling the text.
class PreparedTemplate {
 public:
  explicit PreparedTemplate(std::string_view text);

  // The hot path of the pixel lines, for values given in halves: the value
  // in field i is twice[i] / 2. When there is one value per field and each
  // field's rendering table holds its value (a plain numeric field of at
  // most 7 characters, the value from -512 to 511.5 and a rendering of
  // at most 7 characters), writes the whole line at p and returns its end:
  // the bytes format() gives for these values in any numeric kind.
  // Otherwise returns nullptr, and the caller renders the values by
  // format(). Either way it may write up to tabledRoom() bytes at p.
  char* fillTabled(std::span<const std::int32_t> twice, char* p) const {
    const std::size_t count = tabledCount_;
    if (count == 0 || twice.size() != count) return nullptr;
    return count == 2 ? fillPair(twice.data(), p) : fillMany(twice.data(), p);
  }

  // The room fillTabled() needs at p; 0 when it never serves.
  std::size_t tabledRoom() const { return tabledRoom_; }

 private:
  friend int format(const PreparedTemplate&, std::span<const TemplateValue>, std::string&);
  friend int formatGeneral(const PreparedTemplate&, std::span<const TemplateValue>, std::string&);

  struct Slot {
    std::uint32_t literalBegin;  // literal text before the field, in literals_
    std::uint32_t literalLength;
    bool plain;
    TemplateField field;
  };

  // A field's table of renderings for its shape (filled on first use), its
  // place and width in the skeleton line, and the literal text before it
  // in literals_.
  struct TabledField {
    std::uint64_t* renderings;
    std::uint8_t offset;
    std::uint8_t width;
    std::uint8_t literalBegin;
    std::uint8_t literalLength;
  };
  static constexpr std::size_t kMaxTabledFields = 8;
  static constexpr std::size_t kSkeletonRoom = 96;

  void prepareTables();
  // fillTabled() for a pixel's x and y: with this little to fill, laying
  // out the pieces costs no more than filling the skeleton, and it takes
  // the renderings that overflow their field ("%100" in "##") in its
  // stride.
  char* fillPair(const std::int32_t* twice, char* p) const;
  // fillTabled() for more fields: the skeleton with every rendering its
  // field's width, the usual line; or else the pieces laid out.
  char* fillMany(const std::int32_t* twice, char* p) const;
  // fillTabled() once the values not rendered yet have their entries: a
  // value is rendered the first time a line needs it.
  char* fillAfterRendering(const std::int32_t* twice, char* p) const;
  // In mergeRenderings() and layOut(), kFields is the number of fields, or 0
  // for tabledCount_ of them.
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
  int fill(std::span<const TemplateValue> values, std::string& out, bool shortcuts) const;
  // fillTabled() for typed values: appends the whole line and returns true
  // when every value is half-integral and fillTabled() serves; appends
  // nothing and returns false otherwise.
  bool fillFromTables(std::span<const TemplateValue> values, std::string& out) const;

  std::string literals_;
  std::vector<Slot> slots_;
  // Literal text after the last field, up to the end of the template or up
  // to the over-long field.
  std::uint32_t tailBegin_ = 0;
  std::uint32_t tailLength_ = 0;
  // The scan stopped at an over-long field (error 5 when it is reached).
  bool endsInTooLongField_ = false;
  // What fillTabled() reads besides literals_, kept in the template itself.
  // tabledCount_ is 0 when some field has no table, or there are too many
  // fields, or too long a line.
  std::uint8_t tabledCount_ = 0;
  std::uint8_t skeletonLength_ = 0;
  std::uint32_t tabledRoom_ = 0;
  std::array<TabledField, kMaxTabledFields> tabled_{};
  // The line when every rendering has its field's width: the literal text
  // with blanks for the fields.
  alignas(16) std::array<char, kSkeletonRoom> skeleton_{};
};

// Appends `tmpl` filled with `values` to `out`, never a line end: the literal
// text up to the first field, the first value in it, the literal text up to
// the next field, and so on. Fewer values than fields: the text ends before
// the first field without a value. More: the template starts again from its
// beginning. No values: nothing is appended. Returns 0, or
// - 5 for an empty template, a template without a field, or a numeric field
//   over 24 characters when the scan reaches it;
// - 13 for a text value in a numeric field or a number in a string field;
// leaving in `out` what was appended before the error. A value five or more
// characters too wide takes the exponent form with a two-digit exponent.
// Infinities and not-a-number, which the program never produces, show as
// "%INF", "%-INF" and "%NAN" in place of the field.
int format(std::string_view tmpl, std::span<const TemplateValue> values, std::string& out);
int format(std::string_view tmpl, std::initializer_list<TemplateValue> values, std::string& out);

// The same for a prepared template; no heap allocation beyond growing `out`.
int format(const PreparedTemplate& tmpl, std::span<const TemplateValue> values, std::string& out);
int format(const PreparedTemplate& tmpl, std::initializer_list<TemplateValue> values,
           std::string& out);

// The same as format(), but every value takes the general digit path, even
// the half-integral values format() renders by a shortcut. Both give the same
// bytes; this exists so that can be checked.
int formatGeneral(const PreparedTemplate& tmpl, std::span<const TemplateValue> values,
                  std::string& out);

}  // namespace glyphray
