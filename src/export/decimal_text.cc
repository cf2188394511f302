#include "export/decimal_text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace glyphray {

void appendDecimal(std::string& out, double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("appendDecimal: not a finite number");
  if (value == 0) value = 0;  // -0 as 0
  // The longest fixed form of a double is a denormal's: "-0.", 323 zeros
  // and 17 digits.
  char buffer[400];
  out.append(buffer,
             std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
}

}  // namespace glyphray
