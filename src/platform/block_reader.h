// Reading an input's blocks on a thread of its own.
//
// A program that goes through a large input block by block can go on with
// one block while the kernel copies the next one out of the file. The
// caller holds one block and the thread fills the other, so memory stays
// two blocks whatever the input's size. An input that fits in its first
// block never starts a thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace glyphray {

class BlockReader {
 public:
  // Reads `fd` (left open) in blocks of `block` bytes; `name` names it in
  // messages. At most `carry` bytes are carried from a block into the next
  // (see next()).
  BlockReader(int fd, std::string name, std::size_t block, std::size_t carry);
  // Stops the thread; a block being read is waited for.
  ~BlockReader();

  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // `carry` (at most the carry size given, and either empty or the end of
  // the text the last call returned) followed by the next bytes of the
  // input, at most one block of them, in one piece; only `carry` at the end
  // of the input. The text stays valid until the next call. Throws ToolError
  // ("NAME: cause") when the input cannot be read.
  std::string_view next(std::string_view carry);

  // Whether the input's end has been reached: a call to next() gives no
  // bytes beyond its carry.
  bool atEnd() const { return atEnd_; }

 private:
  // One buffer: room for the carry, then the block.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;  // bytes read into the block
    bool last = false;     // the input ended with them
  };

  // Reads into `buffer` what one read() gives, retrying an interrupted one.
  void fill(Buffer& buffer);
  void run();

  const int fd_;
  const std::string name_;
  const std::size_t block_;
  const std::size_t carry_;
  Buffer buffers_[2];
  std::size_t held_ = 0;  // the buffer the caller holds; the other one fills
  bool atEnd_ = false;
  bool started_ = false;  // next() has been called

  std::mutex mutex_;
  std::condition_variable changed_;
  bool filling_ = false;  // the thread has a buffer to fill
  bool stopping_ = false;
  bool alone_ = false;  // no thread: blocks are read by the caller
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace glyphray
