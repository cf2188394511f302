/*
 * Builds and cuts up CR LF text and makes byte strings from numbers, as test data.
 */
#include "support/test_support.h"

namespace glyphray {

std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> splitCrlfLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // A lone CR or LF stays inside its line, and two CR LF in a row give an empty line between
    // them.
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

std::string bytesOf(std::initializer_list<int> values) {
  std::string out;
  // Keeps the low 8 bits, and a 0 is stored like other bytes.
  for (int v : values) out += static_cast<char>(static_cast<unsigned char>(v));
  return out;
}

}  // namespace glyphray
