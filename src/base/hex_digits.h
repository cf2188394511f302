// Upper-case hexadecimal digits, as every number GLYPHRAY shows in hex is
// written: object names and failure locations.
#pragma once

#include <string_view>

namespace glyphray {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace glyphray
