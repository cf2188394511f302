/*
 * Checks and compares file names byte by byte, in ASCII only, without touching the file system.
 */
#include "platform/file_name.h"

#include <algorithm>

namespace glyphray {

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool forbidden(char c) {
  // Where char is signed, bytes from 128 up would be negative and pass for control characters
  // without this cast.
  const auto u = static_cast<unsigned char>(c);
  if (u < 32) return true;
  switch (c) {
    // clang-format off
    case '"': case '+': case ',': case ':': case ';': case '<': case '=':
    case '>': case '[': case ']': case '|': case '*': case '?':
      // clang-format on
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<FailureCode> checkFileName(std::string_view name) {
  // Must come before the scan below, which refuses any colon: "A:X" gives kDeviceUnavailable, but
  // "1:X" gives kBadFileName.
  if (name.size() >= 2 && name[1] == ':' && isAsciiLetter(name[0])) {
    return FailureCode::kDeviceUnavailable;
  }
  if (std::any_of(name.begin(), name.end(), forbidden)) return FailureCode::kBadFileName;
  return std::nullopt;
}

std::string withSlashes(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes go first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace glyphray
