// The one way the import and scene programs report a failure: a ToolError
// carries a complete message ("FILE: cause"), and the program's main prints
// it after the program's name and ends with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace glyphray {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace glyphray
