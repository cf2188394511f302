// The real file system, with the original platform's naming: each component
// of a name matches an existing directory entry exactly, else ignoring
// letter case, else stands as formed (for a file to be created). A
// directory that must be searched but cannot be listed fails the open with
// the errno it met; nothing is created then.
//
// An output that is a regular file is opened without being emptied, locked
// (flock, exclusive, without waiting) for as long as the run has it open,
// and only then emptied; a lock held by another run refuses the open.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace glyphray {

class PosixFileSystem : public FileSystem {
 public:
  OpenResult openFont(std::string_view name) override;
  std::optional<FileId> identify(std::string_view name) override;
  OpenResult createOutput(std::string_view name) override;
  IoResult read(FileHandle file, void* buffer, std::size_t size) override;
  IoResult write(FileHandle file, const void* data, std::size_t size) override;
  IoResult close(FileHandle file) override;
};

// The path `name` resolves to on this file system ("\" as "/", each
// component matched as above); when a directory that had to be searched
// ignoring case cannot be listed, `error` is set to the errno met (0
// otherwise) and the path is not to be used.
std::string resolveName(std::string_view name, int& error);

// The kind of operation a refusal came from: the same condition means a
// full disk to a write but a full directory to a create.
enum class FileOperation { kOpen, kRead, kWrite, kClose };

// The failure a run ends with when `operation` meets the errno `error`.
FailureCode failureForErrno(int error, FileOperation operation);

}  // namespace glyphray
