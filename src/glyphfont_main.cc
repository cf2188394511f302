// glyphfont: turns a PSF, BDF, PCF, Windows or TrueType/OpenType font into
// a .fnt font that glyphray reads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/display_text.h"
#include "base/tool_error.h"
#include "font_import/command_line.h"
#include "font_import/conversion.h"
#include "platform/orderly_end.h"

namespace {

void print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Standard output written out; a run whose summary or art was lost (a full
// disk, a closed pipe) must not end with status 0.
int finish() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  print(stderr, std::string("glyphfont: standard output: ") + std::strerror(errno) + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using glyphray::CommandLine;
  // A closed pipe or `ulimit -f` fails a write with a message; a stop
  // signal removes the output's temporary before the program ends.
  glyphray::installOrderlyEnd();
  const CommandLine line = glyphray::parseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      print(stdout, glyphray::usageText());
      return finish();
    case CommandLine::Action::kVersion:
      print(stdout, glyphray::versionText(GLYPHRAY_PRODUCT, GLYPHRAY_VERSION));
      return finish();
    case CommandLine::Action::kUsageError:
      print(stderr,
            "glyphfont: " + glyphray::escapeForDisplay(line.error) + "\n" + glyphray::usageText());
      return 2;
    case CommandLine::Action::kConvert:
      break;
  }
  try {
    print(stdout, glyphray::convertFont(line));
  } catch (const glyphray::ToolError& error) {
    // The message holds file names and font names: shown escaped, so that
    // no byte of theirs acts on the terminal.
    print(stderr, "glyphfont: " + glyphray::escapeForDisplay(error.what()) + "\n");
    return 1;
  } catch (const std::bad_alloc&) {
    print(stderr, "glyphfont: " + glyphray::escapeForDisplay(line.input) + ": out of memory\n");
    return 1;
  }
  return finish();
}
