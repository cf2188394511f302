// The run driver: the program's main sequence from the command tail to the
// last character.
#pragma once

#include <string_view>

#include "output/open_files.h"
#include "output/text_channel.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"

namespace glyphray {

class RunDriver {
 public:
  RunDriver(OpenFiles& files, TextChannel& console, Keyboard& keyboard)
      : files_(files), console_(console), keyboard_(keyboard) {}

  // Converts the font the raw command tail names. Returns at every orderly
  // end (usage text, "--help", "--version", ESC, end of standard input, last
  // character) with the files still open for endRun(); failures are raised.
  void run(std::string_view rawTail);

 private:
  OpenFiles& files_;
  TextChannel& console_;
  Keyboard& keyboard_;
};

// The whole program on the given platform: the run inside the failure
// path's top level. Returns the exit status, 0 or 255.
int runProgram(std::string_view rawTail, FileSystem& files, ConsoleDevice& console,
               Keyboard& keyboard);

}  // namespace glyphray
