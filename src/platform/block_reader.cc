#include "platform/block_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/tool_error.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

// Where the page that holds `offset` starts: a window's start.
std::size_t pageStart(std::size_t offset) {
  return offset / MappedWindow::pageSize() * MappedWindow::pageSize();
}

}  // namespace

BlockReader::BlockReader(int fd, std::string name, std::size_t block, std::size_t carry)
    : fd_(fd), name_(std::move(name)), block_(block), carry_(carry) {
  // Each window overlaps the one before by the carry, rounded to pages, so
  // a window of less than two pages beyond the carry might not move on.
  // Reading goes on from where the file's offset stands, as read() would.
  struct stat status = {};
  const off_t at = lseek(fd_, 0, SEEK_CUR);
  if (fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && at >= 0 && at < status.st_size &&
      block_ >= 2 * MappedWindow::pageSize()) {
    mapped_ = true;
    fileSize_ = static_cast<std::size_t>(status.st_size);
    start_ = static_cast<std::size_t>(at);
    nextWindow_ = pageStart(start_);
    return;
  }
  useBuffers();
}

void BlockReader::useBuffers() {
  mapped_ = false;
  for (Buffer& buffer : buffers_) buffer.bytes = std::make_unique<char[]>(carry_ + block_);
}

std::string_view BlockReader::next(std::string_view carry) {
  if (carry.size() > carry_) throw std::logic_error("BlockReader: carry larger than its room");
  if (atEnd_) return carry;
  // The window after the held one starts at the end only once the held
  // one reaches it (before the first, it starts at or before where reading
  // begins).
  if (mapped_ && nextWindow_ == fileSize_) {
    atEnd_ = true;
    return carry;
  }
  if (handing_) {
    jobs_.wait();
  } else if (mapped_ && !started_) {
    // A file system that cannot map files is read instead.
    try {
      prepare();
    } catch (const ToolError&) {
      useBuffers();
      prepare();
    }
  } else {
    prepare();
  }
  const std::string_view text = mapped_ ? takeWindow(carry) : takeBuffer(carry);
  started_ = true;

  const bool more = mapped_ ? nextWindow_ < fileSize_ : !atEnd_;
  // A read that fills a whole block suggests that more will follow, as a
  // file too large for one window says it: from then on, the next block is
  // made ready while the caller goes through this one.
  if (more && (handing_ || mapped_ || buffers_[held_].size == block_)) {
    handing_ = true;
    jobs_.start([this] { prepare(); });
  }
  return text;
}

void BlockReader::prepare() {
  const std::size_t other = nextSlot();
  if (mapped_) {
    // The window given back last goes first: two are mapped at most.
    windows_[other] = MappedWindow();
    windows_[other] =
        MappedWindow(fd_, nextWindow_, std::min(block_ + carry_, fileSize_ - nextWindow_), name_);
    return;
  }
  Buffer& buffer = buffers_[other];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.bytes.get() + carry_, block_);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ToolError(describeFileError(name_, errno));
    }
    buffer.size = static_cast<std::size_t>(got);
    buffer.last = got == 0;
    return;
  }
}

std::string_view BlockReader::takeBuffer(std::string_view carry) {
  const std::size_t other = nextSlot();
  Buffer& next = buffers_[other];
  char* const start = next.bytes.get() + carry_ - carry.size();
  // The carry lies in the buffer held before, which is only handed to the
  // thread after this copy.
  if (!carry.empty()) std::memmove(start, carry.data(), carry.size());
  held_ = other;
  atEnd_ = next.last;
  return std::string_view(start, carry.size() + next.size);
}

std::string_view BlockReader::takeWindow(std::string_view carry) {
  const std::size_t other = nextSlot();
  // The carry is already in the next window, which begins at or before it;
  // only its place in the file is needed.
  std::size_t from = start_;
  if (started_) {
    const MappedWindow& held = windows_[held_];
    from = held.offset() + held.size() - carry.size();
  }
  const MappedWindow& next = windows_[other];
  held_ = other;
  const std::size_t end = next.offset() + next.size();
  nextWindow_ = end == fileSize_ ? fileSize_ : pageStart(end - carry_);
  return std::string_view(next.data() + (from - next.offset()), end - from);
}

}  // namespace glyphray
