/*
 * Keeps appended bytes in a temporary file without a name, reached only through its descriptor.
 * append() fills a block that writeOut() sends to the file; read() fetches from any offset and
 * copyTo() streams the whole. Writes use the descriptor's position and reads use pread, which
 * leaves it alone, so the two can alternate.
 */
#include "export/scratch_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/tool_error.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace

ScratchFile::ScratchFile(const std::string& outputPath) : shown_(outputPath) {
  std::size_t slash = outputPath.rfind('/');
  std::string name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
  // "out/a.svg" gives "out/.a.svg.scratch-XXXXXX". mkostemp replaces the X's in place, so the
  // string then holds the name to unlink.
  std::string pattern = outputPath.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
                        name + ".scratch-XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) throw ToolError(describeFileError(shown_, errno));
  // Open descriptors keep the bytes; the name is not needed again.
  unlink(pattern.c_str());
  buffer_.reserve(kBlockSize);
}

std::unique_ptr<ScratchFile> ScratchFile::inTemporaryFolder(const std::string& outputPath) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                        "/.glyphscene.scratch-XXXXXX";
  // If mkostemp fails, fd_ is still negative and the destructor closes nothing.
  auto file = std::unique_ptr<ScratchFile>(new ScratchFile());
  file->shown_ = outputPath;
  file->fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (file->fd_ < 0) throw ToolError(describeFileError(outputPath, errno));
  unlink(pattern.c_str());
  file->buffer_.reserve(kBlockSize);
  return file;
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) close(fd_);
}

void ScratchFile::append(std::string_view bytes) {
  size_ += bytes.size();
  while (!bytes.empty()) {
    // The buffer is never full here, so each round takes something: with 65000 bytes held, 1000
    // more split into 536 that fill the block and 464 that start the next.
    std::size_t taken = std::min(bytes.size(), kBlockSize - buffer_.size());
    buffer_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (buffer_.size() == kBlockSize) writeOut();
  }
}

void ScratchFile::writeOut() {
  std::string_view left = buffer_;
  while (!left.empty()) {
    // write() may take fewer bytes than offered; the loop goes on with the rest.
    ssize_t written = ::write(fd_, left.data(), left.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ToolError(describeFileError(shown_, errno));
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  buffer_.clear();
}

std::size_t ScratchFile::read(std::uint64_t offset, char* out, std::size_t length) {
  // size_ counts buffered bytes too, so they must be in the file before it is read.
  if (!buffer_.empty()) writeOut();
  std::size_t done = 0;
  while (done < length && offset + done < size_) {
    ssize_t got = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(describeFileError(shown_, errno));
    // The file is never shorter than size_: a short file is a failed read.
    if (got == 0) throw ToolError(describeFileError(shown_, EIO));
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void ScratchFile::copyTo(ReplacingFile& file) {
  std::string block(kBlockSize, '\0');
  for (std::uint64_t offset = 0; offset < size_;) {
    std::size_t got = read(offset, block.data(), block.size());
    file.write(std::string_view(block).substr(0, got));
    offset += got;
  }
}

}  // namespace glyphray
