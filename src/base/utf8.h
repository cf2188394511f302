// UTF-8, as PSF2 Unicode tables and command-line text carry it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace glyphray {

// The character encoded at `text[at]`, moving `at` past it; nothing (and
// `at` unmoved) for an ill-formed sequence: a stray or missing continuation
// byte, an overlong form, a surrogate, or a value past U+10FFFF.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at);

}  // namespace glyphray
