// Runs of the built programs under conditions a shell sets up: a PATH of
// its own, a file-size limit, standard output on a pipe whose reader has
// gone, a signal sent while the run waits; and what a run leaves behind.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix_support.h"

namespace glyphray::posix_test {

struct ControlledRun {
  std::string program;
  std::vector<std::string> args;  // after the program's name
  std::string directory = "/tmp";
  std::optional<std::string> path;    // PATH of the run, when not inherited
  std::optional<rlim_t> maxFileSize;  // RLIMIT_FSIZE (SIGXFSZ as the shell leaves it)
  bool outputGone =
      false;          // standard output and error a pipe whose reader has gone (`2>&1 | true`)
  int outputFd = -1;  // when set, standard output (the caller keeps it)
  bool unprivileged = false;  // as user and group 65534 (when the tests run as root)
};

struct StartedProgram {
  pid_t pid = -1;
  int out = -1;  // in-memory standard output (unless outputGone or outputFd)
  int err = -1;  // in-memory standard error (unless outputGone)
};

struct EndedProgram {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  long peakKb = 0;  // its peak resident memory, in kilobytes
  std::string out;
  std::string err;
};

inline StartedProgram startProgram(const ControlledRun& run) {
  StartedProgram started;
  started.out = memoryFile("");
  started.err = memoryFile("");
  int gone[2] = {-1, -1};
  if (run.outputGone) {
    check(::pipe2(gone, O_CLOEXEC) == 0, "pipe2");
    ::close(gone[0]);
  }
  ArgumentVector argv(run.program, run.args);
  started.pid = ::fork();
  check(started.pid >= 0, "fork");
  if (started.pid == 0) {
    // Only async-signal-safe calls from here on.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = run.outputGone ? gone[1] : run.outputFd >= 0 ? run.outputFd : started.out;
    const int err = run.outputGone ? gone[1] : started.err;
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
    if (::chdir(run.directory.c_str()) != 0) ::_exit(121);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // As a shell leaves them: the test runner's own choices not inherited.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    if (run.unprivileged && ::geteuid() == 0 && !becomeUnprivileged()) ::_exit(122);
    if (run.maxFileSize) {
      const rlimit size{*run.maxFileSize, *run.maxFileSize};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(125);
    }
    if (run.path) ::setenv("PATH", run.path->c_str(), 1);
    ::alarm(120);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(124);
  }
  if (run.outputGone) ::close(gone[1]);
  return started;
}

inline EndedProgram finishProgram(const StartedProgram& started) {
  int wstatus = 0;
  rusage usage{};
  while (::wait4(started.pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
  }
  EndedProgram ended;
  ended.peakKb = usage.ru_maxrss;
  if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
  ended.out = takeContents(started.out);
  ended.err = takeContents(started.err);
  return ended;
}

inline EndedProgram runControlled(const ControlledRun& run) {
  return finishProgram(startProgram(run));
}

// Waits up to `timeoutMs` for `done`; whether it came.
inline bool eventually(const std::function<bool()>& done, int timeoutMs = 20'000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Whether process `pid` still runs (a zombie waiting for its parent does
// not count).
inline bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A stand-in for POV-Ray: a shell script that finds its +O image name,
// records its process id in `pidFile` (when given), writes the image and
// POV-Ray's state file beside it as POV-Ray does, and then runs `then`
// (e.g. "exec sleep 60", "exit 3").
inline std::string fakePovray(const std::string& pidFile, const std::string& then,
                              const std::string& imageBytes = "partial image") {
  std::string script = "#!/bin/sh\nfor a; do case \"$a\" in +O*) out=\"${a#+O}\";; esac; done\n";
  if (!pidFile.empty())
    script += "echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" + pidFile + "'\n";
  script += "printf '%s' '" + imageBytes + "' > \"$out\"\n";
  script += "printf 'state' > \"${out%.png}.pov-state\"\n";
  script += then + "\n";
  return script;
}

}  // namespace glyphray::posix_test
