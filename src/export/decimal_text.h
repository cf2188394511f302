// Numbers for text formats read by other programs (SVG, 3MF's XML), in the
// one form every reader takes: a plain decimal.
#pragma once

#include <string>

namespace glyphray {

// Appends `value` as the shortest decimal that reads back as the same
// double, without an exponent and without trailing zeros: "2", "0.1",
// "-12.625", "0.0000001". Negative zero is "0". `value` must be finite
// (std::invalid_argument otherwise).
void appendDecimal(std::string& out, double value);

}  // namespace glyphray
