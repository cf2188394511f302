// Number rendering: a numeric value written into a numeric field, by the
// general path through its decimal digits, or by the shortcut for values
// that are whole or halves, which gives the same bytes without scaling.
#pragma once

#include <cstdint>

#include "output/decimal_digits.h"
#include "output/template_scan.h"
#include "output/template_value.h"

namespace glyphray {

// Renders `value` into the numeric field `f` at p and returns the end: at
// most kMaxNumberLength characters, in a room of kMaxNumberText. A value
// five or more characters too wide takes the exponent form with a
// two-digit exponent; `letter` is the exponent's letter.
char* renderNumber(const TemplateField& f, const DecimalDigits& value, char letter, char* p);

// The exponent letter of a value's kind: "D" for a double, else "E".
char exponentLetter(TemplateValue::Kind kind);

// Whether `v` is numeric and a whole multiple of 0.5 small enough for the
// shortcut; `twice` gets twice the value.
bool halfIntegral(const TemplateValue& v, std::int64_t& twice);

// The shortcut for a plain field (TemplateField::isPlain()) and the value
// twice / 2: what renderNumber() writes then, without the digit scaling,
// at p, writing up to kMaxNumberText bytes there (room past the end,
// output/line_room.h). Returns the end, or nullptr where the general path
// must render: the exponent form, and a zero without a free position for
// its "0".
char* renderHalfIntegral(const TemplateField& f, std::int64_t twice, char* p);

}  // namespace glyphray
