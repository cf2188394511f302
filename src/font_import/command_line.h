// glyphfont's command line:
//
//   glyphfont [--charset cp437|latin1] [--size PX] [--show TEXT] INPUT OUTPUT.fnt
//
// parsed with getopt_long (options and operands in any order, "--" ends the
// options).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font_import/font_import.h"

namespace glyphray {

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  std::string error;  // kUsageError: what is wrong, e.g. "--size takes a pixel size from 1 to
                      // 65535, not 'x'"
  ImportOptions import;
  // --show: the codes to draw, a list per line of the text.
  std::optional<std::vector<std::vector<std::uint8_t>>> show;
  std::string input;
  std::string output;
};

// Parses argv[1..argc-1]. Never prints; --help and --version win over
// everything else on the line.
CommandLine parseCommandLine(int argc, char* const* argv);

// The usage text, lines ended by '\n'.
std::string usageText();

// The --version text, lines ended by '\n': "glyphfont (PRODUCT) VERSION",
// e.g. "glyphfont (GLYPHRAY) 1.1.0".
std::string versionText(const std::string& product, const std::string& version);

}  // namespace glyphray
