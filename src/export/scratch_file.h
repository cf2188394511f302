// A working file for output assembled out of order: bytes appended now are
// read back later. It is made in the folder of the output it serves, so it
// takes room on the disk that output goes to (not memory, as on a tmpfs
// /tmp), and it loses its name at once, so nothing is left behind however
// the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace glyphray {

class ReplacingFile;

class ScratchFile {
 public:
  // Makes the file in the folder of `outputPath`; messages name
  // `outputPath` ("PATH: cause"). Throws ToolError when the folder cannot
  // take it.
  explicit ScratchFile(const std::string& outputPath);
  // Makes the file in the folder for temporary files ($TMPDIR, else /tmp),
  // for an output that has no folder of its own to take it (a device, a
  // pipe); messages name `outputPath`.
  static std::unique_ptr<ScratchFile> inTemporaryFolder(const std::string& outputPath);
  ~ScratchFile();

  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends `bytes`, written out in large blocks so that memory stays
  // constant. Throws ToolError when the disk refuses them.
  void append(std::string_view bytes);

  // Bytes appended so far.
  std::uint64_t size() const { return size_; }

  // Copies the bytes from `offset` on into `out`, at most `length` of them;
  // returns how many (fewer than `length` only at the end). Throws
  // ToolError when they cannot be read.
  std::size_t read(std::uint64_t offset, char* out, std::size_t length);

  // Appends everything appended so far to `file`.
  void copyTo(ReplacingFile& file);

 private:
  ScratchFile() = default;
  void writeOut();

  std::string shown_;
  int fd_ = -1;
  std::string buffer_;
  std::uint64_t size_ = 0;
};

}  // namespace glyphray
