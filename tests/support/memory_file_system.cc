/*
 * Keeps named byte strings in memory and serves them through numbered handles, each with its own
 * position. An open passes refusal, then find, then addFile when nothing matches, and track hands
 * out the handle. Handles on one name share its File, so what one writes another can read. The
 * space used is counted across all files and only write adds to it, so emptying a file frees no
 * room.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/file_name.h"

namespace glyphray {

std::shared_ptr<MemoryFileSystem::File> MemoryFileSystem::find(std::string_view name) const {
  const std::string wanted = withSlashes(name);
  for (const auto& file : files_) {
    if (file->name == wanted) return file;
  }
  for (const auto& file : files_) {
    if (sameIgnoringCase(file->name, wanted)) return file;
  }
  return nullptr;
}

void MemoryFileSystem::addFile(std::string_view name, std::string bytes) {
  if (auto file = find(name)) {
    // Only the bytes change: the inode, the recorded write sizes, any read failure and the
    // positions of open handles stay.
    file->bytes = std::move(bytes);
    return;
  }
  files_.push_back(
      std::make_shared<File>(File{withSlashes(name), std::move(bytes), nextInode_++, {}, {}}));
}

const std::string* MemoryFileSystem::contents(std::string_view name) const {
  auto file = find(name);
  return file ? &file->bytes : nullptr;
}

// Kept by name, so the file need not exist yet. refuseRead marks the File itself and does nothing
// without one.
void MemoryFileSystem::refuseOpen(std::string_view name, FailureCode failure) {
  refusals_.emplace_back(withSlashes(name), failure);
}

void MemoryFileSystem::refuseRead(std::string_view name, FailureCode failure) {
  if (auto file = find(name)) file->readFailure = failure;
}

const std::vector<std::size_t>& MemoryFileSystem::writeSizes(std::string_view name) const {
  static const std::vector<std::size_t> kNone;
  auto file = find(name);
  return file ? file->writes : kNone;
}

std::optional<FailureCode> MemoryFileSystem::refusal(std::string_view name) const {
  if (auto bad = checkFileName(name)) return bad;
  const std::string wanted = withSlashes(name);
  for (const auto& [refused, failure] : refusals_) {
    if (sameIgnoringCase(refused, wanted)) return failure;
  }
  if (handles_.size() >= maxOpen_) return FailureCode::kTooManyFiles;
  return std::nullopt;
}

OpenResult MemoryFileSystem::track(std::shared_ptr<File> file) {
  OpenResult result;
  result.handle = nextHandle_++;
  // The inode must be read before the next line moves `file` away.
  result.id = FileId{1, file->inode};
  handles_[result.handle] = Handle{std::move(file), 0};
  return result;
}

OpenResult MemoryFileSystem::openFont(std::string_view name) {
  // Checked before anything is created or emptied, so a refused open leaves the files as they
  // were.
  if (auto failure = refusal(name)) return OpenResult{*failure, -1, {}};
  auto file = find(name);
  if (!file) {
    addFile(name, {});
    file = find(name);
  }
  return track(std::move(file));
}

std::optional<FileId> MemoryFileSystem::identify(std::string_view name) {
  auto file = find(name);
  if (!file || checkFileName(name)) return std::nullopt;
  return FileId{1, file->inode};
}

OpenResult MemoryFileSystem::createOutput(std::string_view name) {
  if (auto failure = refusal(name)) return OpenResult{*failure, -1, {}};
  auto file = find(name);
  if (file) {
    file->bytes.clear();
  } else {
    addFile(name, {});
    file = find(name);
  }
  return track(std::move(file));
}

IoResult MemoryFileSystem::read(FileHandle handle, void* buffer, std::size_t size) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return IoResult{FailureCode::kPathFileAccessError, 0};
  Handle& h = it->second;
  if (h.file->readFailure) return IoResult{*h.file->readFailure, 0};
  // Another handle may have emptied the file, leaving this position past the end. The min stops
  // the subtraction from wrapping: 3 bytes at position 5 leave 0 available.
  const std::size_t available = h.file->bytes.size() - std::min(h.position, h.file->bytes.size());
  const std::size_t n = std::min(size, available);
  if (n > 0) std::memcpy(buffer, h.file->bytes.data() + h.position, n);
  h.position += n;
  return IoResult{std::nullopt, n};
}

IoResult MemoryFileSystem::write(FileHandle handle, const void* data, std::size_t size) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return IoResult{FailureCode::kPathFileAccessError, 0};
  Handle& h = it->second;
  // Records the size asked for, before the space check, so short and refused writes are listed in
  // full.
  h.file->writes.push_back(size);
  const std::size_t room = capacity_ - std::min(written_, capacity_);
  const std::size_t n = std::min(size, room);
  // Fails only when nothing fits. With room for 5, a write of 8 succeeds with a count of 5.
  if (n == 0 && size > 0) return IoResult{FailureCode::kDiskFull, 0};
  if (h.file->bytes.size() < h.position + n) h.file->bytes.resize(h.position + n);
  std::memcpy(h.file->bytes.data() + h.position, data, n);
  h.position += n;
  written_ += n;
  return IoResult{std::nullopt, n};
}

IoResult MemoryFileSystem::close(FileHandle handle) {
  if (handles_.erase(handle) == 0) return IoResult{FailureCode::kPathFileAccessError, 0};
  return IoResult{std::nullopt, 0};
}

}  // namespace glyphray
