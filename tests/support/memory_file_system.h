// An in-memory file system for tests and fuzzing: names ignore letter case
// like the real one, and faults can be injected.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace glyphray {

class MemoryFileSystem : public FileSystem {
 public:
  // Puts a file under `name` (replacing one that matches it ignoring case).
  void addFile(std::string_view name, std::string bytes);
  // The bytes of the file `name` denotes, or null when there is none.
  const std::string* contents(std::string_view name) const;
  bool exists(std::string_view name) const { return contents(name) != nullptr; }

  // Faults. Every open of a name matching `name` fails with `failure`.
  void refuseOpen(std::string_view name, FailureCode failure);
  // The disk holds at most `bytes` written bytes in all; a write beyond
  // takes what fits (a short write).
  void setCapacity(std::size_t bytes) { capacity_ = bytes; }
  // At most `count` files open at once; further opens fail "Too many files".
  void setMaxOpen(std::size_t count) { maxOpen_ = count; }
  // Reads of the file `name` fail with `failure`.
  void refuseRead(std::string_view name, FailureCode failure);

  // The size of every write call, in order, per file name (as first opened).
  const std::vector<std::size_t>& writeSizes(std::string_view name) const;
  std::size_t openCount() const { return handles_.size(); }

  OpenResult openFont(std::string_view name) override;
  std::optional<FileId> identify(std::string_view name) override;
  OpenResult createOutput(std::string_view name) override;
  IoResult read(FileHandle file, void* buffer, std::size_t size) override;
  IoResult write(FileHandle file, const void* data, std::size_t size) override;
  IoResult close(FileHandle file) override;

 private:
  struct File {
    std::string name;
    std::string bytes;
    std::uint64_t inode;
    std::vector<std::size_t> writes;
    std::optional<FailureCode> readFailure;
  };
  struct Handle {
    std::shared_ptr<File> file;
    std::size_t position = 0;
  };

  std::shared_ptr<File> find(std::string_view name) const;
  std::optional<FailureCode> refusal(std::string_view name) const;
  OpenResult track(std::shared_ptr<File> file);

  std::vector<std::shared_ptr<File>> files_;
  std::vector<std::pair<std::string, FailureCode>> refusals_;
  std::map<FileHandle, Handle> handles_;
  FileHandle nextHandle_ = 3;
  std::uint64_t nextInode_ = 1;
  std::size_t capacity_ = static_cast<std::size_t>(-1);
  std::size_t written_ = 0;
  std::size_t maxOpen_ = 64;
};

}  // namespace glyphray
