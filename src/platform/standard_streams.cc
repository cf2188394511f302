#include "platform/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace glyphray {

namespace {

constexpr int kExitCannotStart = 255;

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

}  // namespace

void openMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (isOpen(fd)) continue;
    // The lowest free descriptor is `fd` itself, since the ones below it
    // are open by now; no O_CLOEXEC, as for any standard stream.
    int opened = -1;
    do {
      opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    } while (opened < 0 && errno == EINTR);
    if (opened == fd) continue;
    if (opened >= 0 && ::dup2(opened, fd) == fd) {
      ::close(opened);
      continue;
    }
    constexpr char kMessage[] = "GLYPHRAY: cannot open /dev/null for a closed standard stream\n";
    if (isOpen(STDERR_FILENO)) (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(kExitCannotStart);
  }
}

}  // namespace glyphray
