// Shared by the glyphscene tests: the sample scene files of tests/data and
// small edits of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix_support.h"

namespace glyphray::scene_test {

// tests/data/sample_modeN.dat: glyphray's outputs for examples/SAMPLE.FNT
// (the letters A to F, 8x8) in mode N.
inline std::string sampleScene(int mode) {
  auto bytes = posix_test::readFile(std::string(GLYPHRAY_SOURCE_DIR) + "/tests/data/sample_mode" +
                                    std::to_string(mode) + ".dat");
  if (!bytes) ADD_FAILURE() << "cannot read sample_mode" << mode << ".dat";
  return bytes.value_or("");
}

// The lines of a CR LF text, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace glyphray::scene_test
