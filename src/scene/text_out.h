// A text output gathered in large blocks before it reaches its file, so that
// writing a line costs a copy into memory and nothing more. Full blocks go
// to the file on a thread of their own (see BlockWriter) while the next one
// fills.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/block_writer.h"
#include "platform/replacing_file.h"

namespace glyphray {

class TextOut {
 public:
  // The most one reserve() may ask for.
  static constexpr std::size_t kLargestPiece = 4096;

  explicit TextOut(ReplacingFile& file)
      : file_(file),
        blocks_{std::make_unique<char[]>(kBlock + kLargestPiece),
                std::make_unique<char[]>(kBlock + kLargestPiece)},
        writer_(file) {}

  void put(std::string_view text) {
    if (text.size() > kLargestPiece) {
      drain();
      file_.write(text);
      return;
    }
    char* at = reserve(text.size());
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
  }
  void put(char c) { *reserve(1) = c, ++used_; }

  // Room for `size` (at most kLargestPiece) bytes at the end of the
  // gathered text; advance() then takes what was written there.
  char* reserve(std::size_t size) {
    if (used_ + size > kBlock + kLargestPiece) handOff();
    return blocks_[filling_].get() + used_;
  }
  void advance(std::size_t size) {
    used_ += size;
    if (used_ >= kBlock) handOff();
  }

  // Hands everything gathered to the file (which writes it out on commit)
  // and waits until it has it; throws when the file refused any of it. The
  // last block goes from here: an output of less than one block never
  // starts a thread.
  void drain() {
    writer_.wait();
    file_.write(std::string_view(blocks_[filling_].get(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  // The block filled so far goes to the writer; the other one, written by
  // now, fills next.
  void handOff() {
    if (used_ == 0) return;
    writer_.write(std::string_view(blocks_[filling_].get(), used_));
    filling_ ^= 1;
    used_ = 0;
  }

  ReplacingFile& file_;
  std::array<std::unique_ptr<char[]>, 2> blocks_;
  std::size_t filling_ = 0;
  std::size_t used_ = 0;
  BlockWriter writer_;  // last: it stops before the blocks go
};

}  // namespace glyphray
