#include "platform/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/tool_error.h"

namespace glyphray {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;
// How much of the destination's name its temporary shows: enough to tell
// whose it is, short enough that any name the file system takes still
// leaves room for the temporary's.
constexpr std::size_t kShownNameBytes = 20;
constexpr int kMaxLinks = 40;

mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

[[noreturn]] void refuseFolder(const std::string& shown) {
  throw ToolError(shown + ": is a folder, not a file");
}

}  // namespace

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void removeTemporariesAtOnce() {
  cleanUpAtOnce();
}

std::string describeFileError(const std::string& path, int error_number) {
  if (error_number == EFBIG) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      return path + ": file too large (ulimit -f)";
    }
  }
  return path + ": " + std::strerror(error_number);
}

std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info = {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1,
                       '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return current;
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) return current;
    if (target.front() == '/' || current.find('/') == std::string::npos) {
      current = target;
    } else {
      current = folderOf(current) + "/" + target;
    }
  }
  throw ToolError(describeFileError(path, ELOOP));
}

ReplacingFile::ReplacingFile(std::string path, std::string_view temporarySuffix,
                             std::string shownName)
    : path_(std::move(path)), shown_(shownName.empty() ? path_ : std::move(shownName)) {
  if (path_.empty()) throw ToolError("an empty file name");
  struct stat info = {};
  if (stat(path_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) refuseFolder(shown_);
    if (S_ISBLK(info.st_mode)) {
      throw ToolError(shown_ + ": is a block device; refusing to write to it");
    }
    if (!S_ISREG(info.st_mode)) {
      openDirectly(0);  // character device, FIFO, socket
      return;
    }
    target_ = followLinks(path_);
    struct stat targetInfo = {};
    if (stat(target_.c_str(), &targetInfo) != 0 || targetInfo.st_dev != info.st_dev ||
        targetInfo.st_ino != info.st_ino) {
      // A link that leads to a file no name reaches (/dev/stdout on a
      // deleted or anonymous file): only the link itself can write it.
      openDirectly(O_TRUNC);
      return;
    }
  } else {
    const int error = errno;
    if (error != ENOENT) throw ToolError(describeFileError(shown_, error));
    if (path_.back() == '/') refuseFolder(shown_);
    target_ = followLinks(path_);  // a link to nothing creates its target
  }
  if (target_.back() == '/') refuseFolder(shown_);
  // "dir/name" gets "dir/.name.XXXXXX" (the name cut short when long):
  // hidden, and in the folder the rename goes to.
  const std::string base = baseNameOf(target_);
  temporary_ = folderOf(target_) + "/." + base.substr(0, kShownNameBytes) + ".XXXXXX";
  temporary_ += temporarySuffix;
  fd_ = mkostemps(temporary_.data(), static_cast<int>(temporarySuffix.size()), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    throw ToolError(describeFileError(shown_, error));
  }
  removal_ = RemovalOnStop(temporary_);
  buffer_.reserve(kBlockSize);
}

void ReplacingFile::openDirectly(int openFlags) {
  target_ = path_;
  struct stat info = {};
  if (stat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
    // A socket is not opened but connected to.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = followLinks(path_);
    if (fd_ >= 0 && socketPath.size() < sizeof address.sun_path) {
      std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
      if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return;
    }
    const int error = fd_ < 0 || socketPath.size() < sizeof address.sun_path ? errno : ENAMETOOLONG;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    throw ToolError(describeFileError(shown_, error));
  }
  do {
    fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | openFlags);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw ToolError(describeFileError(shown_, errno));
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) close(fd_);
  // The temporary goes unless it was renamed into place (removal_'s own
  // destructor removes it).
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
  if (fd_ < 0) throw ToolError(shown_ + ": written after it was finished");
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

void ReplacingFile::finish() {
  if (finished_) return;
  flush();
  int error_number = 0;
  if (!writesDirectly()) {
    struct stat existing = {};
    const mode_t mode = stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? (existing.st_mode & 07777)
                            : newFileMode();
    if (fchmod(fd_, mode) != 0) error_number = errno;
  }
  // close() reports write errors that a file system defers (NFS, quotas).
  if (close(fd_) != 0 && error_number == 0 && errno != EINTR) error_number = errno;
  fd_ = -1;
  if (error_number != 0) throw ToolError(describeFileError(shown_, error_number));
  finished_ = true;
}

void ReplacingFile::publish() {
  if (!finished_) throw ToolError(shown_ + ": published before it was finished");
  if (published_ || writesDirectly()) {
    published_ = true;
    return;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw ToolError(describeFileError(shown_, errno));
  }
  published_ = true;
  removal_.release();
}

void ReplacingFile::commit() {
  finish();
  publish();
}

bool namesSameFile(const std::string& a, const std::string& b) {
  struct stat first = {};
  struct stat second = {};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// `path` as one spelling: links followed, the folder resolved by the
// kernel, the base name as it is. Falls back to the name as given.
std::string normalisedOutput(const std::string& path) {
  std::string target = path;
  try {
    target = followLinks(path);
  } catch (const ToolError&) {
    return path;
  }
  const std::string base = baseNameOf(target);
  std::unique_ptr<char, decltype(&free)> folder(realpath(folderOf(target).c_str(), nullptr), &free);
  if (!folder) return target;
  const std::string resolved = folder.get();
  if (base.empty() || base == "." || base == "..") return resolved + "/" + base;
  return resolved == "/" ? "/" + base : resolved + "/" + base;
}

}  // namespace

bool namesSameOutput(const std::string& a, const std::string& b) {
  return a == b || normalisedOutput(a) == normalisedOutput(b) || namesSameFile(a, b);
}

}  // namespace glyphray
