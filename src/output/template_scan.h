// Template scanning: the fields of a template and the literal text between
// them, read once when a template is prepared.
//
// A template is literal text with fields in it. Numeric fields: "#"
// (one position each), "," before the point (a position and the thousands
// flag), ".###" (the point and fraction digits), a leading "$$" (dollar),
// "**" (asterisk fill), "**$" (both), a leading "+", a trailing "-" or "+",
// and "^^^^" / "^^^^^" for the exponent form. String fields: "!" (one
// character), "\  \" (two plus the blanks), "&" (the whole text). "_" makes
// the next character literal. A numeric field holds at most
// kMaxNumericFieldLength characters before its exponent and trailing sign.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glyphray {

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

enum class ScanResult : std::uint8_t { kField, kEnd, kFieldTooLong };

// Appends the literal text of `t` from `pos` to the next field to `literal`
// and reads that field into `field`, leaving `pos` after it (kField); or
// appends the rest of the template (kEnd); or stops in front of a numeric
// field over kMaxNumericFieldLength characters (kFieldTooLong).
ScanResult scanToField(std::string_view t, std::size_t& pos, std::string& literal,
                       TemplateField& field);

}  // namespace glyphray
