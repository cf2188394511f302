// GLYPHRAY: turns a bitmap font into 3-D text for a ray tracer.
#include "convert/run_driver.h"
#include "platform/command_tail.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/posix_file_system.h"

int main(int argc, char** argv) {
  glyphray::PosixConsole console;
  glyphray::PosixKeyboard keyboard;
  glyphray::PosixFileSystem files;
  return glyphray::runProgram(glyphray::commandTail(argc, argv), files, console, keyboard);
}
