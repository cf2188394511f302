#include "render/povray_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/display_text.h"
#include "base/tool_error.h"
#include "platform/orderly_end.h"

namespace glyphray {
namespace {

// Lines of POV-Ray's log kept for a failure message.
constexpr std::size_t kLogLines = 12;
constexpr std::size_t kLogLineLength = 300;
// A progress line longer than this is shown in pieces.
constexpr std::size_t kShownPiece = 4096;

// Keeps the last lines of a stream, each cut to a readable length, in
// constant memory however much POV-Ray writes.
class LogTail {
 public:
  void add(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n' || c == '\r') {
        endLine();
      } else if (current_.size() < kLogLineLength) {
        current_ += c;
      }
    }
  }
  std::string text() {
    endLine();
    std::string out;
    for (const std::string& line : lines_) out += "  " + escapeForDisplay(line) + "\n";
    return out;
  }

 private:
  void endLine() {
    if (current_.find_first_not_of(' ') == std::string::npos) {
      current_.clear();
      return;
    }
    lines_.push_back(std::move(current_));
    current_.clear();
    if (lines_.size() > kLogLines) lines_.pop_front();
  }
  std::deque<std::string> lines_;
  std::string current_;
};

// Passes POV-Ray's progress on to standard error a line at a time (a line
// ends at '\n' or '\r', which POV-Ray uses to redraw one), escaped; whole
// lines, so that no UTF-8 sequence is cut by a pipe's read.
class ProgressEcho {
 public:
  void add(std::string_view bytes) {
    for (char c : bytes) {
      pending_ += c;
      if (c == '\n' || c == '\r' || pending_.size() >= kShownPiece) show();
    }
  }
  ~ProgressEcho() { show(); }
  ProgressEcho() = default;
  ProgressEcho(const ProgressEcho&) = delete;
  ProgressEcho& operator=(const ProgressEcho&) = delete;

 private:
  void show() {
    if (pending_.empty()) return;
    const std::string shown = escapeForDisplay(pending_, true);
    const ssize_t written = ::write(STDERR_FILENO, shown.data(), shown.size());
    (void)written;  // progress that cannot be shown is no failure of the render
    pending_.clear();
  }
  std::string pending_;
};

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// The first `count` bytes of the file (fewer when it is shorter); nothing
// when it cannot be read.
std::optional<std::string> headOf(const std::string& path, std::size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, bytes.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

std::string stemOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::optional<std::string> findOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string folder(folders.substr(0, colon));
    // Only an absolute folder names the same place wherever the program runs.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate =
          (folder.back() == '/' ? folder : folder + "/") + std::string(program);
      struct stat info = {};
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

std::optional<std::string> findPovray() {
  return findOnPath("povray");
}

bool isPngOfSize(std::string_view bytes, int width, int height) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature) return false;
  return bigEndian32(bytes, 8) == 13 && bytes.substr(12, 4) == "IHDR" &&
         bigEndian32(bytes, 16) == static_cast<std::uint32_t>(width) &&
         bigEndian32(bytes, 20) == static_cast<std::uint32_t>(height);
}

void renderWithPovray(const RenderJob& job) {
  std::string program = job.program;
  if (program.empty()) program = findPovray().value_or("");
  if (program.empty()) {
    throw ToolError(job.shownName +
                    ": POV-Ray (the program povray) is not on PATH; install it (Debian and "
                    "Ubuntu: apt-get install povray) or put its folder on PATH");
  }
  const std::string image = job.folder + "/" + job.imageName;
  // POV-Ray keeps the state of an unfinished render beside the image; it
  // goes whatever happens, a stop signal included.
  const RemovalOnStop stateFile(job.folder + "/" + stemOf(job.imageName) + ".pov-state");
  // So does a partial image, unless the render succeeds.
  RemovalOnStop partialImage(image);

  std::vector<std::string> arguments = {
      "povray",
      "+I" + job.sceneName,
      "+O" + job.imageName,
      "+FN",  // PNG
      "+W" + std::to_string(job.width),
      "+H" + std::to_string(job.height),
      "-D",  // no display window
      "-P",  // no pause at the end
  };
  if (job.switches.empty()) {
    arguments.push_back("+A");  // anti-aliasing
  } else {
    arguments.insert(arguments.end(), job.switches.begin(), job.switches.end());
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw ToolError(job.shownName + ": cannot run povray: " + std::strerror(errno));
  }
  // No stop signal may fall between the fork and the child's registration:
  // it would end this process and leave POV-Ray rendering.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&stops, signal_number);
  }
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stops, &previous);
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on. A group of its own, so
    // that a stop signal to this process ends POV-Ray and all it started.
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    // POV-Ray's messages go to the log pipe, never to standard output.
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    if (chdir(job.folder.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  const int forkError = errno;
  if (child > 0) {
    setpgid(child, child);  // also here: the child may not have run yet
    setChildGroupToEnd(child);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  close(pipeEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    throw ToolError(job.shownName + ": cannot run povray: " + std::strerror(forkError));
  }

  LogTail log;
  {
    ProgressEcho echo;
    char block[4096];
    for (;;) {
      const ssize_t got = read(pipeEnds[0], block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      const std::string_view bytes(block, static_cast<std::size_t>(got));
      log.add(bytes);
      if (job.showProgress) echo.add(bytes);
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  int waitError = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      waitError = errno;
      break;
    }
  }
  setChildGroupToEnd(0);
  kill(-child, SIGKILL);  // whatever POV-Ray left running in its group
  if (waitError != 0) {
    throw ToolError(job.shownName + ": lost povray: " + std::strerror(waitError));
  }

  std::string how;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    // POV-Ray has been seen to end with status 0 without an image, and a
    // program by that name may write anything: only the PNG asked for counts.
    const std::optional<std::string> head = headOf(image, 24);
    if (head && isPngOfSize(*head, job.width, job.height)) {
      partialImage.release();
      return;
    }
    how = !head || head->empty() ? "wrote no picture"
                                 : "wrote no PNG picture of " + std::to_string(job.width) + "x" +
                                       std::to_string(job.height);
  } else if (WIFEXITED(status)) {
    how = "failed with exit status " + std::to_string(WEXITSTATUS(status));
  } else {
    how = std::string("was ended by signal ") + std::to_string(WTERMSIG(status));
  }
  partialImage.remove();
  std::string message = job.shownName + ": POV-Ray " + how;
  if (!job.showProgress) message += "; the end of its log:\n" + log.text();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  throw ToolError(message);
}

}  // namespace glyphray
