// A text output gathered in large blocks before it reaches its file, so that
// writing a line costs a copy into memory and nothing more.
#pragma once

#include <string>
#include <string_view>

#include "platform/replacing_file.h"

namespace glyphray {

class TextOut {
 public:
  explicit TextOut(ReplacingFile& file) : file_(file) { buffer_.reserve(kBlock + kSlack); }

  void put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBlock) drain();
  }
  void put(char c) { buffer_.push_back(c); }

  // Hands everything gathered to the file (which writes it out on commit).
  void drain() {
    file_.write(buffer_);
    buffer_.clear();
  }

  ReplacingFile& file() { return file_; }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::size_t kSlack = 1 << 12;
  ReplacingFile& file_;
  std::string buffer_;
};

}  // namespace glyphray
