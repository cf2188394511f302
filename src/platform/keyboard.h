// The keyboard poll between characters and the wait for a key after a
// failure.
#pragma once

namespace glyphray {

enum class KeyPoll {
  kNone,        // nothing waiting
  kEscape,      // a lone ESC (27): ends the run in order
  kOther,       // any other key or byte, extended keys counted as one: dropped
  kEndOfInput,  // redirected standard input has no byte left: ends the run
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Takes at most one waiting key without waiting; on a redirected standard
  // input, reads exactly one byte.
  virtual KeyPoll poll() = 0;

  // Whether standard input and standard output are both the console, which
  // is when a failure prompts for a key.
  virtual bool interactive() const = 0;

  // Discards keys typed so far, waits for one key without echo, then
  // discards what is still waiting (so an extended key counts as one).
  virtual void waitForKey() = 0;
};

}  // namespace glyphray
