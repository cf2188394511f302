// Running the independent readers the export tests check their files with
// (python3, PrusaSlicer, rsvg-convert): their output, and whether they are
// installed at all.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace glyphray::export_test {

struct Run {
  int status = -1;  // the exit status, -1 when the command did not end normally
  std::string out;  // standard output
};

// Runs `command` through the shell, standard error left to the test's own.
inline Run run(const std::string& command) {
  Run result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

inline bool installed(const std::string& program) {
  return run("command -v " + program + " >/dev/null 2>&1").status == 0;
}

// A script of tests/export, run by python3: Debian's own where it is
// installed, which starts in a tenth of the time a version manager's shim
// takes.
inline std::string pythonScript(const std::string& name) {
  const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  return std::string(python) + " " + GLYPHRAY_SOURCE_DIR + "/tests/export/" + name;
}

}  // namespace glyphray::export_test
