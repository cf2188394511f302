#include "platform/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/stop_signals.h"

namespace glyphray {

namespace {

constexpr char kEsc = 27;
// How long the bytes of one extended key may lie apart: a terminal sends
// them in one go, a person cannot type ESC and "[" this fast.
constexpr int kFollowUpMs = 30;
// The pause before the failure prompt discards the keys typed so far.
constexpr int kPromptPauseMs = 200;

// The terminal's settings from before the run. Kept outside the object so
// that the exit and signal handlers can reach them.
termios gSavedMode{};
volatile sig_atomic_t gModeChanged = 0;

// Async-signal-safe: tcsetattr is on the list.
void restoreTerminal() {
  if (gModeChanged == 0) return;
  gModeChanged = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
}

extern "C" void restoreAtExit() {
  restoreTerminal();
}

extern "C" void restoreAndReraise(int signal) {
  const int savedErrno = errno;
  restoreTerminal();
  // SA_RESETHAND has put the default action back; the signal raised again
  // is delivered as soon as this handler returns.
  ::raise(signal);
  errno = savedErrno;
}

void onEveryWayOut() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ::atexit(restoreAtExit);
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT}) {
    struct sigaction old {};
    ::sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: stays so
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void sleepFor(int milliseconds) {
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The length of the extended key at the start of `bytes` (ESC, "[" or "O",
// then the rest), or 0 while it is still incomplete.
std::size_t sequenceLength(const std::string& bytes) {
  if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
  // Linux console function keys: ESC "[" "[" and one letter.
  if (bytes.size() >= 3 && bytes[2] == '[') return bytes.size() >= 4 ? 4 : 0;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) return i + 1;  // final byte
    if (c < 0x20 || c > 0x3F) return i;        // not part of a sequence: it ends before
  }
  return 0;
}

// One byte of a standard input that is not a terminal. `mayWait`: whether
// a read can wait (anything but a regular file).
KeyPoll readByte(bool mayWait) {
  for (;;) {
    // A pipe whose writer has stalled must not hold off a stop signal.
    if (mayWait && !awaitInput(STDIN_FILENO)) return KeyPoll::kEscape;
    unsigned char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte == kEsc ? KeyPoll::kEscape : KeyPoll::kOther;
    if (n == 0) return KeyPoll::kEndOfInput;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      ::poll(&in, 1, -1);
      continue;
    }
    // An input that cannot be read (closed, for one) has no byte left.
    return KeyPoll::kEndOfInput;
  }
}

}  // namespace

PosixKeyboard::PosixKeyboard()
    : terminal_(::isatty(STDIN_FILENO) == 1),
      interactive_(terminal_ && ::isatty(STDOUT_FILENO) == 1) {
  if (!terminal_) {
    struct stat info {};
    inputMayWait_ = ::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode);
    // Nothing reads the terminal's keys, so Ctrl-C has no key check to
    // reach; it must not end the run either.
    ::signal(SIGINT, SIG_IGN);
    return;
  }
  if (::tcgetattr(STDIN_FILENO, &gSavedMode) != 0) return;
  termios mode = gSavedMode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  // A break then reads as the key 0, as Ctrl-Break does, instead of a signal.
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  onEveryWayOut();
  setAbruptEndHook(restoreTerminal);
  gModeChanged = 1;
  // TCSANOW keeps the keys typed before the run: they count at the key
  // checks like any other.
  ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

PosixKeyboard::~PosixKeyboard() {
  restoreTerminal();
}

bool PosixKeyboard::fetch(int timeoutMs) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, timeoutMs) <= 0 || (in.revents & POLLIN) == 0) return false;
  char bytes[64];
  const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (n <= 0) return false;
  pending_.append(bytes, static_cast<std::size_t>(n));
  return true;
}

KeyPoll PosixKeyboard::takeKey() {
  if (pending_[0] != kEsc) {
    pending_.erase(0, 1);
    return KeyPoll::kOther;
  }
  if (pending_.size() == 1) fetch(kFollowUpMs);
  if (pending_.size() == 1 || pending_[1] == kEsc) {
    pending_.erase(0, 1);
    return KeyPoll::kEscape;
  }
  if (pending_[1] != '[' && pending_[1] != 'O') {
    // ESC and a key in one burst is an Alt key: one key, and not ESC.
    pending_.erase(0, 2);
    return KeyPoll::kOther;
  }
  std::size_t length = sequenceLength(pending_);
  while (length == 0 && fetch(kFollowUpMs)) length = sequenceLength(pending_);
  // A sequence cut short is still one key: it is taken as far as it came.
  pending_.erase(0, length == 0 ? pending_.size() : length);
  return KeyPoll::kOther;
}

KeyPoll PosixKeyboard::poll() {
  // A stop signal ends the run here, as ESC does.
  if (stopRequested()) return KeyPoll::kEscape;
  if (!terminal_) return readByte(inputMayWait_);
  if (pending_.empty() && !fetch(0)) return KeyPoll::kNone;
  return takeKey();
}

void PosixKeyboard::waitForKey() {
  // The files are closed by now: a stop signal need not wait for the key.
  const EndAtOnce stopEndsTheWait;
  sleepFor(kPromptPauseMs);
  if (terminal_) {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    pending_.clear();
  }
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n >= 0 || errno != EINTR) break;
  }
  if (!terminal_) return;
  // The rest of an extended key arrives with its first byte.
  while (fetch(kFollowUpMs)) {
  }
  pending_.clear();
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace glyphray
