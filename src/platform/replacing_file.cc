#include "platform/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/tool_error.h"

namespace glyphray {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

// Temporaries that a signal handler must remove before the process ends.
// Fixed storage, because the handler may only call async-signal-safe
// functions; a program has a handful of outputs open at once.
constexpr std::size_t kMaxLive = 16;
constexpr std::size_t kMaxPath = 4096;
std::array<char[kMaxPath], kMaxLive> live_paths;
std::array<volatile sig_atomic_t, kMaxLive> live_used;

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporariesAndDie(int signal_number) {
  removeTemporariesAtOnce();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void installHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : kEndingSignals) {
    struct sigaction old = {};
    sigaction(signal_number, nullptr, &old);
    // A signal the caller chose to ignore stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

// Registers `path` for removal on a signal; returns its slot or -1 when the
// table is full or the path too long (the temporary then merely outlives a
// signal, as any file would).
int registerLive(const std::string& path) {
  installHandlersOnce();
  if (path.size() >= kMaxPath) return -1;
  for (std::size_t i = 0; i < kMaxLive; ++i) {
    if (!live_used[i]) {
      std::memcpy(live_paths[i], path.c_str(), path.size() + 1);
      live_used[i] = 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void unregisterLive(const std::string& path) {
  for (std::size_t i = 0; i < kMaxLive; ++i) {
    if (live_used[i] && path == live_paths[i]) live_used[i] = 0;
  }
}

mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void removeTemporariesAtOnce() {
  for (std::size_t i = 0; i < kMaxLive; ++i) {
    if (live_used[i]) unlink(live_paths[i]);
  }
}

std::string describeFileError(const std::string& path, int error_number) {
  return path + ": " + std::strerror(error_number);
}

ReplacingFile::ReplacingFile(std::string path, std::string_view temporarySuffix,
                             std::string shownName)
    : path_(std::move(path)), shown_(shownName.empty() ? path_ : std::move(shownName)) {
  // "dir/name" gets "dir/.name.XXXXXX", "name" gets ".name.XXXXXX": hidden,
  // and in the folder the rename goes to.
  std::size_t name_start = path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/') + 1;
  temporary_ = path_.substr(0, name_start) + "." + path_.substr(name_start) + ".XXXXXX";
  temporary_ += temporarySuffix;
  fd_ = mkstemps(temporary_.data(), static_cast<int>(temporarySuffix.size()));
  if (fd_ < 0) throw ToolError(describeFileError(shown_, errno));
  registerLive(temporary_);
  buffer_.reserve(kBlockSize);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) {
    unlink(temporary_.c_str());
    unregisterLive(temporary_);
  }
}

void ReplacingFile::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBlockSize) flush();
  if (bytes.size() >= kBlockSize) {
    // A large block goes out as it is, without a copy into the buffer.
    writeAll(bytes);
    return;
  }
  buffer_.append(bytes);
}

void ReplacingFile::flush() {
  writeAll(buffer_);
  buffer_.clear();
}

void ReplacingFile::writeAll(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t taken = ::write(fd_, data, left);
    if (taken < 0) {
      if (errno == EINTR) continue;
      throw ToolError(describeFileError(shown_, errno));
    }
    data += taken;
    left -= static_cast<std::size_t>(taken);
  }
}

void ReplacingFile::commit() {
  flush();
  struct stat existing = {};
  mode_t mode = stat(path_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
  int error_number = fchmod(fd_, mode) == 0 ? 0 : errno;
  // close() reports write errors that a file system defers (NFS, quotas).
  if (close(fd_) != 0 && error_number == 0) error_number = errno;
  fd_ = -1;
  if (error_number != 0) throw ToolError(describeFileError(shown_, error_number));
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    throw ToolError(describeFileError(shown_, errno));
  }
  committed_ = true;
  unregisterLive(temporary_);
}

bool namesSameFile(const std::string& a, const std::string& b) {
  struct stat first = {};
  struct stat second = {};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace glyphray
