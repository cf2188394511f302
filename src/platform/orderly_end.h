// How glyphfont and glyphscene end when they are stopped: in order, with
// nothing of theirs left behind.
//
// Every file that must not outlive the process (an output's temporary,
// POV-Ray's working files and state file) is registered here while it
// exists, and so is the process group of a child program (POV-Ray). A stop
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) then ends the child's group,
// waits for it, removes every registered file, and ends the process by the
// same signal with its default action, so that its caller sees how it
// ended. There is no fixed limit on the number of files: the registry is a
// list that only grows (its nodes are reused), which a signal handler can
// walk without locks.
//
// glyphray does not use this: its stop signals end a run between two
// characters (stop_signals.h), and nothing here is installed unless a
// ReplacingFile is made or installOrderlyEnd() is called.
#pragma once

#include <sys/types.h>

#include <string>

namespace glyphray {

// For a program's main, before anything is written: ignores SIGPIPE (a
// write to a pipe whose reader has gone fails with EPIPE and is reported
// like any other write error) and SIGXFSZ (a write past `ulimit -f` fails
// with EFBIG: "file too large (ulimit -f)"), and installs the stop
// handlers. A stop signal the caller chose to ignore stays ignored.
void installOrderlyEnd();

// Installs the stop handlers alone (SIGPIPE and SIGXFSZ untouched); done
// at the first registration. Idempotent.
void installStopCleanup();

// While one lives, `path` is removed by a stop signal; the destructor
// removes the file too unless release() was called. For files another
// program writes (POV-Ray's state file) or that live under a temporary
// name.
class RemovalOnStop {
 public:
  RemovalOnStop() = default;
  explicit RemovalOnStop(const std::string& path);
  ~RemovalOnStop();
  RemovalOnStop(RemovalOnStop&& other) noexcept;
  RemovalOnStop& operator=(RemovalOnStop&& other) noexcept;
  RemovalOnStop(const RemovalOnStop&) = delete;
  RemovalOnStop& operator=(const RemovalOnStop&) = delete;

  // Unregisters without removing the file (it has been renamed into place).
  void release();
  // Unregisters and removes the file now.
  void remove();

 private:
  void* node_ = nullptr;  // the registry's node, owned by the registry
};

// The process group of the running child (POV-Ray) that a stop signal
// must end first; 0 for none. The child must have made its own group
// (setpgid(0, 0)) for the signal to reach it and its children alone.
void setChildGroupToEnd(pid_t group);

// For another signal handler about to end the process (SIGBUS on a lost
// mapped page): ends the child's group and removes every registered file.
// Async-signal-safe.
void cleanUpAtOnce();

}  // namespace glyphray
