#include "output/text_channel.h"

#include <algorithm>
#include <cstring>

#include "output/open_files.h"

namespace glyphray {

TextChannel::TextChannel(ConsoleDevice& device) : device_(&device), screen_(device.isScreen()) {}

TextChannel::TextChannel(FileSystem& files, FileHandle file, OpenFiles& list)
    : files_(&files), list_(&list), file_(file), open_(true) {}

int TextChannel::column() const {
  const std::size_t n = sinceLineEnd_;
  if (!screen_ || n <= static_cast<std::size_t>(kConsoleWidth)) return static_cast<int>(n);
  return static_cast<int>((n - 1) % kConsoleWidth) + 1;
}

void TextChannel::fitItem(std::size_t length) {
  const int c = column();
  if (c == 0) return;
  // Signed on purpose: a redirected line longer than W leaves negative room.
  const long room = static_cast<long>(kConsoleWidth) - c;
  if (static_cast<long>(length) > room) endLine();
}

void TextChannel::putFile(std::string_view text) {
  while (!text.empty()) {
    // A full block goes out only when the next byte arrives, never earlier.
    if (used_ == kBlockSize) writeBlock();
    const std::size_t n = std::min(kBlockSize - used_, text.size());
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void TextChannel::writeBlock() {
  if (used_ == 0) return;
  writeOut(used_);
  used_ = 0;
}

void TextChannel::spillBlock() {
  // The line that ran past the block brought its next byte: the full block
  // goes out and the rest of the line moves to the front, in whole pieces
  // (it is at most kLineSpace bytes, which the buffer holds past the block).
  writeOut(kBlockSize);
  used_ -= kBlockSize;
  for (std::size_t i = 0; i < used_; i += kCopyBlock) {
    std::memcpy(buffer_ + i, buffer_ + kBlockSize + i, kCopyBlock);
  }
}

void TextChannel::writeOut(std::size_t count) {
  const IoResult result = files_->write(file_, buffer_, count);
  if (!result.ok()) abandon(*result.failure);
  if (result.count < count) abandon(FailureCode::kDiskFull);
}

void TextChannel::abandon(FailureCode failure) {
  // The bytes the file did not take are lost; what it took stays. The file
  // is released at once so that the failure path does not try it again.
  used_ = 0;
  open_ = false;
  list_->forget(file_);
  files_->close(file_);
  raiseFailure(failure, location::kWriteFile);
}

void TextChannel::close() {
  if (!open_) return;
  writeBlock();
  open_ = false;
  list_->forget(file_);
  const IoResult result = files_->close(file_);
  if (!result.ok()) raiseFailure(*result.failure, location::kCloseFile);
}

}  // namespace glyphray
