/*
 * Reads the digits into a negative running value, applies the sign, then the range; a second
 * function words the refusal.
 */
#include "base/whole_number.h"

#include <limits>

#include "base/display_text.h"

namespace glyphray {

std::optional<long> parseWholeNumber(std::string_view text, long min, long max) {
  bool negative = false;
  // When `min` is not negative, the '-' stays in the text and fails the digit test.
  if (!text.empty() && text.front() == '-' && min < 0) {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || min > max) return std::nullopt;
  // Accumulated as a negative number, which reaches LONG_MIN as well.
  long value = 0;
  constexpr long kLowest = std::numeric_limits<long>::min();
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const long digit = c - '0';
    // Division truncates toward zero, making the test exact. With a lowest value of -128, -12 may
    // still take the digit 8, but not 9.
    if (value < (kLowest + digit) / 10) return std::nullopt;  // past any long
    value = value * 10 - digit;
  }
  if (!negative) {
    // The lowest long has no positive counterpart, so negating it would overflow.
    if (value == kLowest) return std::nullopt;
    value = -value;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::string wholeNumberMessage(std::string_view option, std::string_view text, long min, long max,
                               std::string_view what) {
  return std::string(option) + " takes " + std::string(what) + " from " + std::to_string(min) +
         " to " + std::to_string(max) + ", not '" + escapeForDisplay(text) + "'";
}

}  // namespace glyphray
