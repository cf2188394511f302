// A text output gathered in large blocks before it reaches its file, so that
// writing a line costs a copy into memory and nothing more.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

#include "platform/replacing_file.h"

namespace glyphray {

class TextOut {
 public:
  // The most one reserve() may ask for.
  static constexpr std::size_t kLargestPiece = 4096;

  explicit TextOut(ReplacingFile& file)
      : file_(file), buffer_(std::make_unique<char[]>(kBlock + kLargestPiece)) {}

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
    if (used_ + size > kBlock + kLargestPiece) drain();
    return buffer_.get() + used_;
  }
  void advance(std::size_t size) {
    used_ += size;
    if (used_ >= kBlock) drain();
  }

  // Hands everything gathered to the file (which writes it out on commit).
  void drain() {
    file_.write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  ReplacingFile& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace glyphray
