// Shared by glyphray's end-to-end tests: what the program's runs show and
// leave behind, read back for the checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "platform/posix_support.h"

namespace glyphray::e2e_test {

// The console's first line.
inline constexpr std::string_view kTitle = "GLYPHRAY v 1.00 ";

// A file of the source tree (tests/data/..., examples/...); a test failure
// and "" when it cannot be read.
inline std::string sourceFile(const std::string& relative) {
  const std::optional<std::string> bytes =
      posix_test::readFile(std::string(GLYPHRAY_SOURCE_DIR) + "/" + relative);
  if (!bytes) ADD_FAILURE() << "cannot read " << relative;
  return bytes.value_or("");
}

// The file's bytes, or "<missing>".
inline std::string fileOrMissing(const std::string& path) {
  return posix_test::readFile(path).value_or("<missing>");
}

// A failure location as the report shows it: "0103:0001".
inline std::string locationText(FailureLocation where) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(where.component),
                static_cast<unsigned>(where.step));
  return text;
}

// One failure report as it reaches a redirected standard output.
inline std::string report(std::string_view message, FailureLocation where) {
  return "\r\n" + std::string(message) + " in line No line number in module GLYPHRAY at address " +
         locationText(where) + "\r\n";
}

// How often `needle` stands in `text`, overlaps counted.
inline std::size_t countOf(const std::string& text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace glyphray::e2e_test
