// The process's standard output as the console sees it.
#pragma once

#include <string_view>

namespace glyphray {

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Passes the bytes on at once. Never fails: bytes a redirected output
  // does not take are dropped and the run goes on.
  virtual void write(std::string_view bytes) = 0;

  // Whether standard output is the screen (a terminal) rather than a file,
  // pipe or device. Fixed for the run.
  virtual bool isScreen() const = 0;
};

// The real standard output (descriptor 1), written with unbuffered
// write(2) calls. Ignores SIGPIPE for the process so that a closed pipe
// costs only the bytes.
class PosixConsole : public ConsoleDevice {
 public:
  PosixConsole();
  void write(std::string_view bytes) override;
  bool isScreen() const override { return screen_; }

 private:
  bool screen_;
};

}  // namespace glyphray
