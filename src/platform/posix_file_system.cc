#include "platform/posix_file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <optional>

#include "platform/file_name.h"
#include "platform/stop_signals.h"

namespace glyphray {

namespace {

constexpr mode_t kOrdinaryMode = 0666;  // less the umask

OpenResult refused(FailureCode failure) {
  OpenResult result;
  result.failure = failure;
  return result;
}

IoResult ioFailure(FailureCode failure) {
  IoResult result;
  result.failure = failure;
  return result;
}

IoResult ioDone(std::size_t count) {
  IoResult result;
  result.count = count;
  return result;
}

FileId idOf(const struct stat& info) {
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Wraps a freshly opened descriptor with the identity of its file, whose
// status is left in `info`.
OpenResult opened(int fd, struct stat& info) {
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return refused(failureForErrno(error, FileOperation::kOpen));
  }
  OpenResult result;
  result.handle = fd;
  result.id = idOf(info);
  return result;
}

OpenResult opened(int fd) {
  struct stat info {};
  return opened(fd, info);
}

int openRetrying(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, kOrdinaryMode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Refusals after which the font file is tried again with less access.
bool accessRefused(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

// The directory entry of `directory` that equals `component` ignoring
// letter case; the smallest such name when there are several, so that the
// choice does not depend on the order the directory lists them in. A
// directory that cannot be listed sets `error`: "no match" would be a guess,
// and a wrong one creates a second file beside the one meant.
std::optional<std::string> caseInsensitiveEntry(const std::string& directory,
                                                std::string_view component, int& error) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    error = errno;
    return std::nullopt;
  }
  std::optional<std::string> best;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    if (!sameIgnoringCase(entryName, component)) continue;
    if (!best || entryName < *best) best = std::string(entryName);
  }
  ::closedir(dir);
  return error == 0 ? best : std::nullopt;
}

// Takes the advisory lock a run holds on each output file while it writes
// it. False when another run holds it; a file system without locks lets
// the run go on unlocked.
bool lockForThisRun(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return true;
  }
}

// Opens the existing font file `path` that is not a regular file (a FIFO,
// a device) for reading alone: holding a writer end of a FIFO itself, the
// run would never see the end of its data. A FIFO's open waits for a
// writer; nothing of the run's outputs exists yet, so a stop signal may end
// that wait at once.
OpenResult openFontForReading(const std::string& path) {
  int fd = -1;
  {
    const EndAtOnce stopEndsTheWait;
    fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) return refused(failureForErrno(errno, FileOperation::kOpen));
  return opened(fd);
}

}  // namespace

std::string resolveName(std::string_view name, int& error) {
  error = 0;
  const std::string slashed = withSlashes(name);
  std::string path;
  // Once a component matches nothing, nothing below it can exist: the rest
  // stands as formed.
  bool resolving = true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = slashed.find('/', start);
    const std::string_view component =
        std::string_view(slashed).substr(start, end == std::string::npos ? end : end - start);
    if (resolving && !component.empty() && component != "." && component != "..") {
      const std::string directory = path.empty() ? std::string(".") : path;
      const std::string exact = path + std::string(component);
      struct stat info {};
      if (::lstat(exact.c_str(), &info) == 0) {
        path = exact;
      } else if (errno == ENOENT) {
        if (auto match = caseInsensitiveEntry(directory, component, error)) {
          path += *match;
        } else if (error != 0) {
          return slashed;
        } else {
          path = exact;
          resolving = false;
        }
      } else {
        path = exact;
        resolving = false;
      }
    } else {
      path += component;
    }
    if (end == std::string::npos) break;
    path += '/';
    start = end + 1;
  }
  return path;
}

FailureCode failureForErrno(int error, FileOperation operation) {
  switch (error) {
    // With O_CREAT a missing entry can only be a directory on the path.
    case ENOENT:
    case ENOTDIR:
      return FailureCode::kPathNotFound;
    // A refusal of the file itself, including a read of a font file that
    // could only be opened for writing.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBADF:
      return FailureCode::kPathFileAccessError;
    // Held by someone else, or a write-protected medium.
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return FailureCode::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return FailureCode::kTooManyFiles;
    // No room: for a new file that is a full directory, for bytes a full
    // disk.
    case ENOSPC:
    case EDQUOT:
      return operation == FileOperation::kOpen ? FailureCode::kTooManyFiles
                                               : FailureCode::kDiskFull;
    case EFBIG:
      return FailureCode::kDiskFull;
    case ENAMETOOLONG:
    case ELOOP:
      return FailureCode::kBadFileName;
    case EINVAL:
      // A file system that cannot hold the name; elsewhere a device fault.
      return operation == FileOperation::kOpen ? FailureCode::kBadFileName
                                               : FailureCode::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return FailureCode::kDeviceUnavailable;
    case EIO:
    default:
      return FailureCode::kDeviceIoError;
  }
}

OpenResult PosixFileSystem::openFont(std::string_view name) {
  if (auto bad = checkFileName(name)) return refused(*bad);
  int error = 0;
  const std::string path = resolveName(name, error);
  if (error != 0) return refused(failureForErrno(error, FileOperation::kOpen));
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return openFontForReading(path);
  }
  for (const int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
    const int fd = openRetrying(path, access | O_CREAT | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) return opened(fd);
    error = errno;
    if (!accessRefused(error)) break;
  }
  return refused(failureForErrno(error, FileOperation::kOpen));
}

std::optional<FileId> PosixFileSystem::identify(std::string_view name) {
  if (checkFileName(name)) return std::nullopt;
  int error = 0;
  const std::string path = resolveName(name, error);
  struct stat info {};
  if (error != 0 || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return idOf(info);
}

OpenResult PosixFileSystem::createOutput(std::string_view name) {
  if (auto bad = checkFileName(name)) return refused(*bad);
  int error = 0;
  const std::string path = resolveName(name, error);
  if (error != 0) return refused(failureForErrno(error, FileOperation::kOpen));
  // Not emptied by the open: a file that another run is writing is locked,
  // and must be left whole.
  const int fd = openRetrying(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refused(failureForErrno(errno, FileOperation::kOpen));
  struct stat info {};
  OpenResult result = opened(fd, info);
  if (!result.ok()) return result;
  // Only regular files are locked and emptied: a device such as /dev/null
  // may serve many runs at once, and has nothing to empty.
  if (S_ISREG(info.st_mode)) {
    int refusal = 0;
    if (!lockForThisRun(fd)) {
      refusal = EWOULDBLOCK;
    } else if (info.st_size != 0) {
      while (::ftruncate(fd, 0) != 0) {
        if (errno != EINTR) {
          refusal = errno;
          break;
        }
      }
    }
    if (refusal != 0) {
      ::close(fd);
      return refused(failureForErrno(refusal, FileOperation::kOpen));
    }
  }
  return result;
}

IoResult PosixFileSystem::read(FileHandle file, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  // A pipe or terminal may deliver less than asked before its end; only a
  // read of nothing is the end of the file.
  while (done < size) {
    const ssize_t n = ::read(file, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return ioFailure(failureForErrno(errno, FileOperation::kRead));
    }
  }
  return ioDone(done);
}

IoResult PosixFileSystem::write(FileHandle file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(file, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;  // the file takes no more: the caller sees the short count
    } else if (errno != EINTR) {
      return ioFailure(failureForErrno(errno, FileOperation::kWrite));
    }
  }
  return ioDone(done);
}

IoResult PosixFileSystem::close(FileHandle file) {
  // After EINTR the descriptor is released all the same on Linux.
  if (::close(file) == 0 || errno == EINTR) return ioDone(0);
  return ioFailure(failureForErrno(errno, FileOperation::kClose));
}

}  // namespace glyphray
