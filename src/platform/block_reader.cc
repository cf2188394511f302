#include "platform/block_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "base/tool_error.h"
#include "platform/replacing_file.h"

namespace glyphray {

BlockReader::BlockReader(int fd, std::string name, std::size_t block, std::size_t carry)
    : fd_(fd), name_(std::move(name)), block_(block), carry_(carry) {
  for (Buffer& buffer : buffers_) buffer.bytes = std::make_unique<char[]>(carry_ + block_);
}

BlockReader::~BlockReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string_view BlockReader::next(std::string_view carry) {
  if (carry.size() > carry_) throw std::logic_error("BlockReader: carry larger than its room");
  if (atEnd_) return carry;
  const std::size_t other = held_ ^ std::size_t{started_};
  Buffer& next = buffers_[other];
  if (thread_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !filling_; });
    if (failure_) std::rethrow_exception(failure_);
  } else {
    fill(next);
  }
  started_ = true;
  char* const start = next.bytes.get() + carry_ - carry.size();
  // The carry may lie in the buffer given before, which is only handed to
  // the thread after this copy.
  std::memmove(start, carry.data(), carry.size());
  held_ = other;
  atEnd_ = next.last;
  // A read that fills a whole block suggests that more will follow: from
  // then on, the next block is read while the caller goes through this one.
  if (!atEnd_ && !alone_ && next.size == block_ && !thread_.joinable()) {
    try {
      thread_ = std::thread(&BlockReader::run, this);
    } catch (const std::system_error&) {
      alone_ = true;
    }
  }
  if (!atEnd_ && thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      filling_ = true;
    }
    changed_.notify_all();
  }
  return std::string_view(start, carry.size() + next.size);
}

void BlockReader::fill(Buffer& buffer) {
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

void BlockReader::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return filling_ || stopping_; });
    if (stopping_) return;
    // The caller holds held_ while this one fills; it waits for the end of
    // the filling before it touches either again.
    Buffer& buffer = buffers_[held_ ^ 1];
    lock.unlock();
    std::exception_ptr failure;
    try {
      fill(buffer);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    filling_ = false;
    changed_.notify_all();
  }
}

}  // namespace glyphray
