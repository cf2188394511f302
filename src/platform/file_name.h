// What the original console platform accepts as a file name, shared by the
// real and the in-memory file systems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace glyphray {

// The failure opening `name` meets before the file system is asked: a
// drive letter ("A:") names a drive that does not exist here (68); a
// character names may not hold, or a wildcard, is a bad name (64).
std::optional<FailureCode> checkFileName(std::string_view name);

// `name` with every "\" turned into "/", the separator both stand for.
std::string withSlashes(std::string_view name);

// ASCII letters compared without regard to case.
bool sameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace glyphray
