// Reading an input block by block, the next block made ready on a thread of
// its own.
//
// A program that goes through a large input block by block can go on with
// one block while the next one is made ready. A regular file is mapped into
// memory a window at a time (see MappedWindow), which spares copying its
// bytes; anything else (a pipe, a device) is read into two buffers in
// turn. Either way the caller holds one block while the thread readies the
// other, so memory stays two blocks whatever the input's size, and an
// input that fits in its first block never starts a thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/job_thread.h"
#include "platform/mapped_window.h"

namespace glyphray {

class BlockReader {
 public:
  // Reads `fd` (left open) in blocks of `block` bytes; `name` names it in
  // messages. At most `carry` bytes are carried from a block into the next
  // (see next()).
  BlockReader(int fd, std::string name, std::size_t block, std::size_t carry);

  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // `carry` (at most the carry size given, and either empty or the end of
  // the text the last call returned) followed by the next bytes of the
  // input, at most about one block of them, in one piece; only `carry` at
  // the end of the input. The text stays valid until the next call. Throws
  // ToolError ("NAME: cause") when the input cannot be read.
  std::string_view next(std::string_view carry);

  // Whether the input's end has been reached: the last call to next() gave
  // no bytes beyond its carry.
  bool atEnd() const { return atEnd_; }

 private:
  // One block of a read input: room for the carry, then the block.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;  // bytes read into the block
    bool last = false;     // the input ended with them
  };

  // Makes the block after the held one ready: reads it into the other
  // buffer, or maps the window that follows; on the thread or the caller's
  // (who touches neither block until it is done).
  void prepare();
  // Reading, not mapping, from here on: the two buffers are made.
  void useBuffers();
  // The block that is made ready next: the one the caller does not hold.
  std::size_t nextSlot() const { return started_ ? held_ ^ 1 : 0; }
  std::string_view takeBuffer(std::string_view carry);
  std::string_view takeWindow(std::string_view carry);

  const int fd_;
  const std::string name_;
  const std::size_t block_;
  const std::size_t carry_;
  bool mapped_ = false;
  std::size_t fileSize_ = 0;    // of a mapped file, when it was opened
  std::size_t start_ = 0;       // where its reading began
  std::size_t nextWindow_ = 0;  // where the window after the held one starts
  Buffer buffers_[2];
  MappedWindow windows_[2];
  std::size_t held_ = 0;  // the block the caller holds; the other one is made ready
  bool started_ = false;  // next() has been called
  bool atEnd_ = false;
  bool handing_ = false;  // the next block is made ready by jobs_ (the held one is not the last)
  JobThread jobs_;        // last: its end waits for the block being made ready
};

}  // namespace glyphray
