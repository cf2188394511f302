// GLYPHRAY: turns a bitmap font into 3-D text for a ray tracer.
#include "convert/run_driver.h"
#include "platform/command_tail.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/posix_file_system.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  glyphray::openMissingStandardStreams();
  glyphray::ignoreFileSizeSignal();
  int status = 0;
  {
    glyphray::PosixConsole console;
    glyphray::PosixKeyboard keyboard;
    glyphray::PosixFileSystem files;
    glyphray::installStopSignals();
    status = glyphray::runProgram(glyphray::commandTail(argc, argv), files, console, keyboard);
  }  // the keyboard gives the terminal its settings back here
  glyphray::endByStopSignal();
  return status;
}
