/*
 * Runs POV-Ray as a child process in the job's folder and returns once a picture is there, or
 * throws a ToolError that says what went wrong. The child's output goes straight to standard error
 * when progress is shown; otherwise it comes back through a pipe into LogTail, whose last lines
 * end the error message. The pipe is read to its end before the child is waited for, and the exit
 * status is judged before the picture file.
 */
#include "scene/povray_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/tool_error.h"

namespace glyphray {
namespace {

// Lines of POV-Ray's log kept for a failure message.
constexpr std::size_t kLogLines = 12;
constexpr std::size_t kLogLineLength = 300;

// Keeps the last lines of a stream, each cut to a readable length, in
// constant memory however much POV-Ray writes.
class LogTail {
 public:
  void add(std::string_view bytes) {
    for (char c : bytes) {
      // A carriage return ends a line too, so progress output that rewrites its line is cut up;
      // the blank line that "\r\n" leaves is dropped by endLine().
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
    for (const std::string& line : lines_) out += "  " + line + "\n";
    return out;
  }

 private:
  void endLine() {
    if (current_.find_first_not_of(' ') == std::string::npos) {
      current_.clear();
      return;
    }
    lines_.push_back(std::move(current_));
    // A moved-from string has an unspecified value, so it is emptied before the next line.
    current_.clear();
    if (lines_.size() > kLogLines) lines_.pop_front();
  }
  std::deque<std::string> lines_;
  std::string current_;
};

}  // namespace

std::optional<std::string> findOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    // An empty PATH entry means the current folder by convention.
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + std::string(program);
    struct stat info = {};
    // Folders can pass the X_OK test too, hence the check for a regular file.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

void renderWithPovray(const RenderJob& job) {
  std::optional<std::string> povray = findOnPath("povray");
  if (!povray) {
    throw ToolError(job.shownName +
                    ": POV-Ray (the program povray) is not on PATH; install it (Debian and "
                    "Ubuntu: apt-get install povray) or put its folder on PATH");
  }
  std::vector<std::string> arguments = {
      "povray",
      "+I" + job.sceneName,
      "+O" + job.imageName,
      "+FN",  // PNG
      "+W" + std::to_string(job.width),
      "+H" + std::to_string(job.height),
      "+A",  // anti-aliasing
      "-D",  // no display window
      "-P",  // no pause at the end
  };
  std::vector<char*> argv;
  // The pointers lead into `arguments`, which must stay unchanged until execv; a null pointer ends
  // the list.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  // O_CLOEXEC closes both original ends at execv; the copies dup2 makes lack the flag and stay
  // open.
  if (!job.showProgress && pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw ToolError(job.shownName + ": cannot run povray: " + std::strerror(errno));
  }
  pid_t child = fork();
  if (child < 0) {
    // Saved first, since close() may overwrite errno.
    int error = errno;
    if (!job.showProgress) {
      close(pipeEnds[0]);
      close(pipeEnds[1]);
    }
    throw ToolError(job.shownName + ": cannot run povray: " + std::strerror(error));
  }
  if (child == 0) {
    // POV-Ray's messages go to standard error (or the log pipe), never to
    // standard output.
    int target = job.showProgress ? STDERR_FILENO : pipeEnds[1];
    dup2(target, STDOUT_FILENO);
    dup2(target, STDERR_FILENO);
    // Keeps povray from reading the tool's own input.
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    // _exit leaves without running the parent's exit handlers or flushing its copied buffers a
    // second time. 126 and 127 then show up in the message as the exit status.
    if (chdir(job.folder.c_str()) != 0) _exit(126);
    execv(povray->c_str(), argv.data());
    _exit(127);
  }
  LogTail log;
  if (!job.showProgress) {
    // While the parent's copy of the write end is open, read() would never report the end of the
    // log.
    close(pipeEnds[1]);
    char block[4096];
    for (;;) {
      // Reading before waitpid also keeps the child from blocking for good on a full pipe.
      ssize_t got = read(pipeEnds[0], block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      log.add(std::string_view(block, static_cast<std::size_t>(got)));
    }
    close(pipeEnds[0]);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw ToolError(job.shownName + ": lost povray: " + std::strerror(errno));
  }
  std::string how;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    // POV-Ray has been seen to end with status 0 without an image; an empty
    // output counts as a failure too.
    struct stat info = {};
    std::string image = job.folder + "/" + job.imageName;
    if (stat(image.c_str(), &info) == 0 && info.st_size > 0) return;
    how = "wrote no picture";
  } else if (WIFEXITED(status)) {
    how = "failed with exit status " + std::to_string(WEXITSTATUS(status));
  } else {
    // Without WUNTRACED, waitpid reports just an exit or a death by signal, so this is the latter.
    how = std::string("was ended by signal ") + std::to_string(WTERMSIG(status));
  }
  std::string message = job.shownName + ": POV-Ray " + how;
  if (!job.showProgress) message += "; the end of its log:\n" + log.text();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  throw ToolError(message);
}

}  // namespace glyphray
