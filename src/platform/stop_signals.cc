#include "platform/stop_signals.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>

namespace glyphray {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t gStopSignal = 0;
volatile sig_atomic_t gEndAtOnce = 0;
volatile sig_atomic_t gInstalled = 0;
void (*volatile gAbruptEndHook)() = nullptr;

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

// Async-signal-safe throughout: it also runs inside the handler.
[[noreturn]] void endNow(int signal) {
  if (void (*hook)() = gAbruptEndHook) hook();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  // Blocked inside the handler: delivered, with its default action, here.
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal);  // not reached for a signal whose action ends the process
}

extern "C" void onStopSignal(int signal) {
  if (gStopSignal == 0) gStopSignal = signal;
  if (gEndAtOnce != 0) endNow(gStopSignal);
}

}  // namespace

void ignoreFileSizeSignal() {
  ::signal(SIGXFSZ, SIG_IGN);
}

void installStopSignals() {
  for (const int signal : kStopSignals) {
    struct sigaction old {};
    ::sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // Interrupted calls go on; the waits that must notice a stop use ppoll,
    // which a handler always interrupts.
    action.sa_flags = SA_RESTART;
    action.sa_mask = stopSet();
    ::sigaction(signal, &action, nullptr);
  }
  gInstalled = 1;
}

int stopSignal() {
  return gStopSignal;
}

void setAbruptEndHook(void (*restore)()) {
  gAbruptEndHook = restore;
}

bool awaitInput(int fd) {
  if (gInstalled == 0) return true;
  const sigset_t stops = stopSet();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &stops, &previous);
  bool readable = true;
  for (;;) {
    if (gStopSignal != 0) {
      readable = false;
      break;
    }
    pollfd in{fd, POLLIN, 0};
    // Atomically lets the stop signals in for the wait alone.
    if (::ppoll(&in, 1, nullptr, &previous) >= 0 || errno != EINTR) break;
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return readable;
}

EndAtOnce::EndAtOnce() {
  gEndAtOnce = 1;
  if (gStopSignal != 0) endNow(gStopSignal);
}

EndAtOnce::~EndAtOnce() {
  gEndAtOnce = 0;
}

void endByStopSignal() {
  if (gStopSignal != 0) endNow(gStopSignal);
}

}  // namespace glyphray
