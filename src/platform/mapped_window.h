// A window of a regular file mapped read-only into memory, so that a
// program goes through the file's bytes where the kernel keeps them instead
// of copying them out first.
//
// A mapped file can be cut short by another program while it is read;
// touching the part that is gone then raises SIGBUS, as does a disk that
// fails to give a page. A window answers that signal for its own bytes:
// it writes "PROGRAM: NAME: the file was cut short or could not be read
// while it was being read" to standard error, removes ReplacingFile's
// temporaries (as a stop signal does) and ends the process with status 1.
// So no output is left half made, and the status tells of the failure.
// SIGBUS from anywhere else keeps its default action.
#pragma once

#include <cstddef>
#include <string>

namespace glyphray {

class MappedWindow {
 public:
  MappedWindow() = default;
  // Maps `length` (more than 0) bytes of `fd` from `offset`, a multiple of
  // the page size, and reads them in now; `name` names the file in
  // messages. Throws ToolError ("NAME: cause") when the file cannot be
  // mapped.
  MappedWindow(int fd, std::size_t offset, std::size_t length, const std::string& name);
  ~MappedWindow();

  MappedWindow(MappedWindow&& other) noexcept;
  MappedWindow& operator=(MappedWindow&& other) noexcept;
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t offset() const { return offset_; }  // of data() in the file

  // The size of a page: offsets are multiples of it.
  static std::size_t pageSize();

 private:
  void release();

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t offset_ = 0;
  int slot_ = -1;  // in the table the SIGBUS handler reads
};

}  // namespace glyphray
