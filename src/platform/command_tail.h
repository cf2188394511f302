// The command tail: the one text that followed the program's name.
#pragma once

#include <string>

namespace glyphray {

// The program's arguments joined with one blank each, as the console
// platform would have handed them over. No length cut.
std::string commandTail(int argc, const char* const* argv);

}  // namespace glyphray
