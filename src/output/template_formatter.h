// The numeric template formatter: renders typed values into the fields of
// a template line (the template language: output/template_scan.h). Every
// number GLYPHRAY writes goes through here.
//
// The formatter has four paths, which must give the same bytes for every
// value they take:
//   1. the general path: a value's decimal digits (output/decimal_digits.h)
//      laid into its field (renderNumber(), output/number_rendering.h);
//   2. the shortcut for whole and half values in plain fields
//      (renderHalfIntegral(), the same file);
//   3. whole lines from the rendering tables (output/rendering_tables.h),
//      for values given in halves: PreparedTemplate::fillTabled();
//   4. the same tables for typed values, taken by format() when every value
//      of a line is whole or half.
// formatGeneral() takes path 1 alone, so that the others can be compared
// with it: tests/output/template_formatter_test.cc (ShortcutMatchesGeneralPath,
// FillTabledGivesTheGeneralPathsBytes, HalvesAroundIntegersMatchExactArithmetic)
// and the fuzz target fuzz/formatter_fuzz.cc, which checks every path
// against the general one on any template and values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
// For the members' types only: a prepared template keeps its scanned
// fields and its tabled line in itself, so that the hot path reads one
// object. Callers need neither header.
#include "output/rendering_tables.h"
#include "output/template_scan.h"
#include "output/template_value.h"

namespace glyphray {

// What format() returns: nothing, or the failure the run ends with.
using FormatResult = std::optional<FailureCode>;
inline constexpr FormatResult kFormatOk = std::nullopt;

// A template scanned once, for templates that are filled many times: the
// literal text between the fields (escapes resolved) and the fields, up to
// the end of the template or up to a numeric field too long to use. Filling
// it gives exactly the bytes and failures of filling the text.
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
  // format(). Either way it may write up to tabledRoom() bytes at p, at
  // most kMaxTabledRoom (output/line_room.h).
  char* fillTabled(std::span<const std::int32_t> twice, char* p) const {
    return tabled_.fill(twice, p);
  }

  // The room fillTabled() needs at p; 0 when it never serves.
  std::size_t tabledRoom() const { return tabled_.room(); }

 private:
  friend FormatResult format(const PreparedTemplate&, std::span<const TemplateValue>, std::string&);
  friend FormatResult formatGeneral(const PreparedTemplate&, std::span<const TemplateValue>,
                                    std::string&);

  struct Slot {
    std::uint32_t literalBegin;  // literal text before the field, in literals_
    std::uint32_t literalLength;
    bool plain;  // field.isPlain(), asked for every value
    TemplateField field;
  };

  FormatResult fill(std::span<const TemplateValue> values, std::string& out, bool shortcuts) const;
  // fillTabled() for typed values: appends the whole line and returns true
  // when every value is half-integral and fillTabled() serves; appends
  // nothing and returns false otherwise.
  bool fillFromTables(std::span<const TemplateValue> values, std::string& out) const;

  TabledLine tabled_;
  // The literal text, padded by kLiteralPiece bytes for whole-piece copies.
  std::string literals_;
  std::vector<Slot> slots_;
  // Literal text after the last field, up to the end of the template or up
  // to the over-long field.
  std::uint32_t tailBegin_ = 0;
  std::uint32_t tailLength_ = 0;
  // The scan stopped at an over-long field ("Illegal function call" when it
  // is reached).
  bool endsInTooLongField_ = false;
};

// Appends `tmpl` filled with `values` to `out`, never a line end: the literal
// text up to the first field, the first value in it, the literal text up to
// the next field, and so on. Fewer values than fields: the text ends before
// the first field without a value. More: the template starts again from its
// beginning. No values: nothing is appended. Returns kFormatOk, or
// - "Illegal function call" for an empty template, a template without a
//   field, or a numeric field over 24 characters when the scan reaches it;
// - "Type mismatch" for a text value in a numeric field or a number in a
//   string field;
// leaving in `out` what was appended before the failure. A value five or more
// characters too wide takes the exponent form with a two-digit exponent.
// Infinities and not-a-number, which the program never produces, show as
// "%INF", "%-INF" and "%NAN" in place of the field.
FormatResult format(std::string_view tmpl, std::span<const TemplateValue> values, std::string& out);
FormatResult format(std::string_view tmpl, std::initializer_list<TemplateValue> values,
                    std::string& out);

// The same for a prepared template; no heap allocation beyond growing `out`.
FormatResult format(const PreparedTemplate& tmpl, std::span<const TemplateValue> values,
                    std::string& out);
FormatResult format(const PreparedTemplate& tmpl, std::initializer_list<TemplateValue> values,
                    std::string& out);

// The same as format(), but every value takes the general digit path, even
// the half-integral values format() renders by a shortcut. Both give the same
// bytes; this exists so that can be checked.
FormatResult formatGeneral(const PreparedTemplate& tmpl, std::span<const TemplateValue> values,
                           std::string& out);

}  // namespace glyphray
