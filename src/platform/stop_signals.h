// The signals that ask a run to stop (SIGTERM, SIGHUP, and SIGINT unless it
// is ignored), and the file-size signal.
//
// A stop signal does not end the process where it lands, which could be in
// the middle of a line: its handler only notes it. The key check sees the
// note and ends the run in order, as ESC does (PosixKeyboard::poll()); after
// that orderly end the program ends itself by the same signal, so that its
// caller sees it was terminated. Where the process waits on something that
// may never come and nothing of the outputs is at stake (the failure
// prompt, a font that is a FIFO without a writer yet), an EndAtOnce scope
// lets a stop signal end the process at once instead.
#pragma once

namespace glyphray {

// Ignores SIGXFSZ, so that a write past the file-size limit fails with
// EFBIG and ends the run as a full disk does, instead of killing it with
// its files cut and no message.
void ignoreFileSizeSignal();

// Installs the stop handler for SIGTERM and SIGHUP, and for SIGINT when it
// is not ignored at this point (ignored by whoever started the process, or
// by the keyboard because Ctrl-C must not stop a run). Call once, after the
// keyboard is set up.
void installStopSignals();

// The first stop signal received, 0 while there is none.
int stopSignal();
inline bool stopRequested() {
  return stopSignal() != 0;
}

// What an abrupt end must undo first (the terminal's mode). `restore` must
// be async-signal-safe; it runs in the handler. One hook; a later call
// replaces it.
void setAbruptEndHook(void (*restore)());

// Waits until `fd` can be read without blocking, or until a stop signal
// has come (also one that came before the call). True when readable (or
// when polling fails: the read then reports what is wrong), false for a
// stop. No stop can slip in between the check and the wait.
bool awaitInput(int fd);

// While one lives, a stop signal (or one already received when it is
// made) runs the abrupt-end hook and ends the process by that signal at
// once.
class EndAtOnce {
 public:
  EndAtOnce();
  ~EndAtOnce();
  EndAtOnce(const EndAtOnce&) = delete;
  EndAtOnce& operator=(const EndAtOnce&) = delete;
};

// After the run has ended in order or through the failure path: when a
// stop signal came, ends the process by it with its default action (the
// abrupt-end hook runs first). Returns only when none came.
void endByStopSignal();

}  // namespace glyphray
