// The files GLYPHRAY touches, behind one interface: the real POSIX file
// system for runs, an in-memory one for tests and fuzzing.
//
// Names arrive exactly as the run formed them (upper case from the command
// tail, lower-case extensions, "\" or "/" between directories). Every
// failure is reported as the FailureCode the run ends with; the caller
// raises it with its own location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/failure.h"

namespace glyphray {

// The identity of an open or existing file: two names denote one file when
// their identities are equal.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

using FileHandle = int;

// An open: the file's handle and identity, or the failure.
struct OpenResult {
  std::optional<FailureCode> failure;  // none when the file is open
  FileHandle handle = -1;
  FileId id;
  bool ok() const { return !failure; }
};

// A read, write or close: the bytes moved, or the failure.
struct IoResult {
  std::optional<FailureCode> failure;  // none when the call succeeded
  std::size_t count = 0;
  bool ok() const { return !failure; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the font file for reading and writing; where that access is
  // refused, for writing alone, then for reading alone. A missing file is
  // created empty first. A file that is not a regular one (a FIFO, a
  // device) is opened for reading alone.
  virtual OpenResult openFont(std::string_view name) = 0;

  // The identity of the existing file `name` denotes, or none when it does
  // not exist or cannot be resolved. Used before an output file is created,
  // so that an open file is never emptied.
  virtual std::optional<FileId> identify(std::string_view name) = 0;

  // Creates `name`, or empties it when it exists, for writing only. A file
  // that another run is writing (it holds the file's lock) is refused with
  // "Permission denied" before anything is emptied.
  virtual OpenResult createOutput(std::string_view name) = 0;

  // Reads up to `size` bytes at the file's position; count 0 at its end.
  virtual IoResult read(FileHandle file, void* buffer, std::size_t size) = 0;

  // Writes `size` bytes; a write the file system takes only in part is
  // reported as ok with the smaller count.
  virtual IoResult write(FileHandle file, const void* data, std::size_t size) = 0;

  // Releases the file. Returns ok or the failure the close met.
  virtual IoResult close(FileHandle file) = 0;
};

}  // namespace glyphray
