// The keyboard poll between characters and the wait for a key after a
// failure.
#pragma once

#include <string>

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

// The real keyboard, standard input. Construct exactly one, at the start of
// the process.
//
// When standard input is a terminal it is switched, for as long as this
// object lives, to a mode without echo, without line buffering and without
// signal keys, so that Ctrl-C reaches the key check as the ordinary key 3.
// The terminal's own settings come back on every way out: destruction,
// exit(), and the signals that end the process (SIGTERM, SIGHUP, SIGQUIT,
// SIGINT, SIGABRT), which are then raised again with their default action.
// An extended key (ESC "[" or ESC "O" and the rest of its sequence, sent
// together) is one key other than ESC; only a lone ESC is kEscape.
//
// When standard input is not a terminal, poll() reads one byte and Ctrl-C
// from the terminal is ignored for the rest of the process.
//
// Once a stop signal has come (stop_signals.h), poll() answers kEscape
// without reading, also from a wait for a byte of a redirected input; a
// stop signal during waitForKey() ends the process at once, the terminal's
// settings restored.
class PosixKeyboard : public Keyboard {
 public:
  PosixKeyboard();
  ~PosixKeyboard() override;
  PosixKeyboard(const PosixKeyboard&) = delete;
  PosixKeyboard& operator=(const PosixKeyboard&) = delete;

  KeyPoll poll() override;
  bool interactive() const override { return interactive_; }
  void waitForKey() override;

 private:
  // Adds what the terminal has waiting, after at most `timeoutMs`, to the
  // bytes not yet taken. False when nothing came.
  bool fetch(int timeoutMs);
  // Takes the first key from the bytes not yet taken.
  KeyPoll takeKey();

  bool terminal_;
  bool interactive_;
  std::string pending_;  // bytes read from the terminal, not yet taken as keys
  // Whether a read of the redirected input can wait (it is not a regular
  // file), so that a stop signal must be able to end the wait.
  bool inputMayWait_ = true;
};

}  // namespace glyphray
