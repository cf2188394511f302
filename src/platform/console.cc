#include "platform/console.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace glyphray {

PosixConsole::PosixConsole() : screen_(::isatty(STDOUT_FILENO) == 1) {
  // A reader that goes away must cost only the bytes it no longer takes,
  // never the run: the write then fails with EPIPE instead.
  ::signal(SIGPIPE, SIG_IGN);
}

void PosixConsole::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Inherited non-blocking output: wait as a blocking write would.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      const int ready = ::poll(&out, 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0 && (out.revents & POLLOUT) != 0) continue;
    }
    return;  // refused: the rest is dropped and the run goes on
  }
}

}  // namespace glyphray
