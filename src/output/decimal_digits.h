// The decimal form of one numeric value, the first step of rendering it into
// a template field: a sign, a digit string D and a decimal exponent e such
// that the magnitude is D x 10^e.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/template_value.h"

namespace glyphray {

struct DecimalDigits {
  // Integers give at most 10 digits, singles and doubles at most 16.
  static constexpr int kMaxDigits = 16;

  // Infinities and not-a-number carry no digits; the formatter renders them
  // as an overflow ("%INF", "%-INF", "%NAN"). The program itself never
  // produces one: the arithmetic that would ends the run first.
  enum class Special : std::uint8_t { kNone, kInfinity, kNotANumber };

  char sign = ' ';                  // '-' for a negative value, else ' '
  char digits[kMaxDigits] = {'0'};  // D: no leading zero; "0" for zero
  int n = 1;                        // number of digits in D
  int e = 0;                        // decimal exponent
  Special special = Special::kNone;

  std::string_view text() const { return {digits, static_cast<std::size_t>(n)}; }
  bool isZero() const { return n == 1 && digits[0] == '0'; }
};

// Integers: the exact digits of the magnitude (the most negative value in
// full), e = 0. 16-bit values arrive here promoted.
DecimalDigits decimalDigits(std::int32_t value);

// Doubles, and singles converted to the double of the same value: zero of
// either sign gives " ", "0", 0. Otherwise x = |value| is scaled to
// f = x * 10^-k in [0.1, 1) with a 64-bit significand, rounded to nearest
// (k raised once more and f multiplied by 0.1 when f >= 1 - 922 * 2^-64);
// f rounded to a multiple of 2^-64 plus 922 * 2^-64 gives sixteen digits by
// repeated multiplication by ten, without rounding; trailing zeros are
// removed and e = k - n. Pure integer arithmetic: the same digits on every
// machine. The scaling uses powers of ten with 128-bit significands, exact
// from 10^0 to 10^55; elsewhere f can differ from the exactly rounded value
// only where that value is within 2^-126 of a rounding boundary, which can
// move the sixteenth digit by one unit and nothing else.
DecimalDigits decimalDigits(double value);

// By the value's kind; a text value gives the digits of zero.
DecimalDigits decimalDigits(const TemplateValue& value);

}  // namespace glyphray
