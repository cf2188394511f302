// Helpers for the tests that work on the real operating system: temporary
// directories, whole-file reads and writes, font files as bytes, and runs of
// the glyphray binary with a chosen standard input, user and file limit.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glyphray::posix_test {

// Whether this build runs under the address and undefined-behaviour
// sanitizers, whose runtimes need file descriptors of their own at any
// moment: a run limited to one free descriptor cannot be tested there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The user the tests run the program as when access must be refused (the
// tests themselves run as root in CI, and root is refused nothing).
inline constexpr uid_t kUnprivilegedId = 65534;

inline void check(bool ok, std::string_view what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": errno " + std::to_string(errno));
}

// A directory under /tmp, open to every user, removed with its content.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/glyphray-test-XXXXXX";
    check(::mkdtemp(pattern) != nullptr, "mkdtemp");
    path_ = pattern;
    check(::chmod(path_.c_str(), 0777) == 0, "chmod");
  }
  ~TempDir() {
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// While it lives, this process may write no file past `bytes` bytes: a
// write beyond fails with EFBIG (SIGXFSZ ignored), the way a full disk
// refuses bytes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(::signal(SIGXFSZ, SIG_IGN)) {
    check(::getrlimit(RLIMIT_FSIZE, &saved_) == 0, "getrlimit");
    rlimit small = saved_;
    small.rlim_cur = bytes;
    check(::setrlimit(RLIMIT_FSIZE, &small) == 0, "setrlimit");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  sighandler_t handler_;
  rlimit saved_ = {};
};

// The names in `folder`, "." and ".." left out, sorted; none when it
// cannot be listed.
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The whole file, or nullopt when it cannot be read.
inline std::optional<std::string> readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

inline void writeFile(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  check(fd >= 0, "open " + path);
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
  ::close(fd);
  check(::chmod(path.c_str(), mode) == 0, "chmod");  // the umask must not narrow it
}

// A font file: the seven header bytes (the size field holding the file's
// real length), then the glyph bytes as given.
inline std::string fontFile(int count, int firstCode, int xSize, int ySize, int bytesPerChar,
                            std::string_view glyphs) {
  const std::size_t size = 7 + glyphs.size();
  std::string bytes;
  for (std::size_t value :
       {size & 0xFFu, (size >> 8) & 0xFFu, static_cast<std::size_t>(count),
        static_cast<std::size_t>(firstCode), static_cast<std::size_t>(xSize),
        static_cast<std::size_t>(ySize), static_cast<std::size_t>(bytesPerChar)}) {
    bytes += static_cast<char>(static_cast<unsigned char>(value & 0xFFu));
  }
  bytes += glyphs;
  return bytes;
}

// A copy of `binary` at a place every user may run it from: the build
// directory may lie below a directory closed to others. The copy lives in
// `dir`, which the caller keeps for as long as the copy is run.
inline std::string copyForAnyUser(const TempDir& dir, const std::string& binary) {
  const std::string copy = dir / binary.substr(binary.rfind('/') + 1);
  const auto bytes = readFile(binary);
  check(bytes.has_value(), "read " + binary);
  writeFile(copy, *bytes, 0755);
  return copy;
}

// The glyphray binary at a place every user may run it from.
inline const std::string& binaryForAnyUser() {
  static TempDir dir;
  static const std::string path = copyForAnyUser(dir, GLYPHRAY_BINARY);
  return path;
}

inline bool runningAsRoot() {
  return ::geteuid() == 0;
}

// A file descriptor of an anonymous in-memory file holding `bytes`, at its
// start.
inline int memoryFile(std::string_view bytes) {
  const int fd = ::memfd_create("glyphray-test", MFD_CLOEXEC);
  check(fd >= 0, "memfd_create");
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
  check(::lseek(fd, 0, SEEK_SET) == 0, "lseek");
  return fd;
}

// The argument vector of a run: `program` and then `args`. Owns its
// strings, so the pointers stay valid until the exec.
struct ArgumentVector {
  ArgumentVector(const std::string& program, const std::vector<std::string>& args)
      : words{program} {
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

// In a forked child as root: becomes user and group 65534 for good. Only
// async-signal-safe calls; false when the system refuses.
inline bool becomeUnprivileged() {
  return ::setgroups(0, nullptr) == 0 &&
         ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0 &&
         ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0;
}

// Waits for the child `pid` to end; its wait status.
inline int waitFor(pid_t pid) {
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return wstatus;
}

// Everything written to the in-memory file `fd`, which is then closed.
inline std::string takeContents(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

struct RunOptions {
  std::string directory;          // the working directory of the run
  std::vector<std::string> args;  // after the program's name
  // Standard input: these bytes and then its end; nullopt gives an input
  // that never ends (/dev/zero: every key check drops a byte 0).
  std::optional<std::string> input;
  bool unprivileged = false;           // run as user and group 65534 (when we are root)
  std::optional<rlim_t> maxOpenFiles;  // RLIMIT_NOFILE of the run
  bool outputGone = false;             // standard output a pipe whose reader has already gone
  std::vector<int> closedStreams;      // standard descriptors (0, 1, 2) the run starts without
  std::optional<rlim_t> maxFileSize;   // RLIMIT_FSIZE of the run, in bytes
  int inputFd = -1;  // when set, standard input instead of `input` (the caller keeps it)
};

struct RunResult {
  int status = -1;     // exit status, or -1 when killed
  int signal = 0;      // the signal that ended it, if any
  std::string output;  // everything written to standard output
};

// A run of glyphray that has been started and not yet waited for.
struct StartedRun {
  pid_t pid = -1;
  int out = -1;  // its standard output, an in-memory file
};

// Starts glyphray, standard output into memory. A run that hangs is ended
// by SIGALRM after a minute.
inline StartedRun startGlyphray(const RunOptions& options) {
  const std::string binary = options.unprivileged ? binaryForAnyUser() : GLYPHRAY_BINARY;
  const int in = options.inputFd >= 0 ? options.inputFd
                 : options.input      ? memoryFile(*options.input)
                                      : ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  check(in >= 0, "stdin");
  const int out = memoryFile("");
  int gone[2] = {-1, -1};
  if (options.outputGone) {
    check(::pipe2(gone, O_CLOEXEC) == 0, "pipe2");
    ::close(gone[0]);
  }
  ArgumentVector argv(binary, options.args);

  const pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    const int stdoutFd = options.outputGone ? gone[1] : out;
    if (::dup2(in, 0) < 0 || ::dup2(stdoutFd, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(120);
    ::close_range(3, ~0U, 0);
    for (const int fd : options.closedStreams) ::close(fd);
    if (::chdir(options.directory.c_str()) != 0) ::_exit(121);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (options.unprivileged && ::geteuid() == 0 && !becomeUnprivileged()) ::_exit(122);
    if (options.maxOpenFiles) {
      const rlimit files{*options.maxOpenFiles, *options.maxOpenFiles};
      if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::_exit(123);
    }
    if (options.maxFileSize) {
      const rlimit size{*options.maxFileSize, *options.maxFileSize};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(125);
    }
    ::alarm(60);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(124);
  }
  if (in != options.inputFd) ::close(in);
  if (options.outputGone) ::close(gone[1]);
  return StartedRun{pid, out};
}

// Waits for a started run to end and collects its standard output.
inline RunResult finishGlyphray(const StartedRun& started) {
  const int wstatus = waitFor(started.pid);
  RunResult result;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.output = takeContents(started.out);
  return result;
}

// Runs glyphray to its end.
inline RunResult runGlyphray(const RunOptions& options) {
  return finishGlyphray(startGlyphray(options));
}

// A run of any program: the new programs and the tools the tests check
// their outputs with (POV-Ray, admesh).
struct ProgramOptions {
  std::string program;
  std::vector<std::string> args;  // after the program's name
  std::string directory = "/tmp";
  std::string input = "/dev/null";  // the file standard input reads
  bool unprivileged = false;        // run as user and group 65534 (when we are root)
  std::optional<std::string> path;  // PATH of the run, when not inherited
};

struct ProgramRun {
  int status = -1;  // exit status, or -1 when killed
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program to its end, its two output streams into memory. A run
// that hangs is ended by SIGALRM after four minutes.
inline ProgramRun runProgram(const ProgramOptions& options) {
  const int out = memoryFile("");
  const int err = memoryFile("");
  ArgumentVector argv(options.program, options.args);
  const pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    const int in = ::open(options.input.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
    if (::chdir(options.directory.c_str()) != 0) ::_exit(121);
    if (options.unprivileged && ::geteuid() == 0 && !becomeUnprivileged()) ::_exit(122);
    if (options.path) ::setenv("PATH", options.path->c_str(), 1);
    ::alarm(240);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(124);
  }
  const int wstatus = waitFor(pid);
  ProgramRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = takeContents(out);
  run.err = takeContents(err);
  return run;
}

}  // namespace glyphray::posix_test
