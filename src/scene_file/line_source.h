// Cutting a scene file into lines, a block of input at a time.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/hex_digits.h"
#include "base/tool_error.h"
#include "platform/block_reader.h"
#include "scene_file/scene_reader.h"

namespace glyphray {

// Input comes in blocks of this size (see BlockReader); a line begun in one
// is carried into the next.
inline constexpr std::size_t kReadBlock = 1 << 20;

// Text for messages: printable ASCII as it is, other bytes as \xHH.
inline std::string shown(std::string_view text, std::size_t limit = 100) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

// Cuts the input into lines ending in CR LF (as glyphray writes them) or in
// LF alone (as a copy through a Unix tool may have left them). The last line
// may lack its line end.
class LineSource {
 public:
  LineSource(int fd, const std::string& name)
      : name_(name), reader_(std::make_unique<BlockReader>(fd, name, kReadBlock, kMaxSceneLine)) {}
  LineSource(std::string_view bytes, const std::string& name) : name_(name) {
    data_ = bytes.data();
    end_ = bytes.size();
    atEnd_ = true;
  }

  // The next line without its line end; false at the end of the input.
  bool next(std::string_view& line) {
    for (;;) {
      const char* start = data_ + begin_;
      const void* found = std::memchr(start, '\n', end_ - begin_);
      if (found != nullptr) {
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        begin_ += length + 1;
        if (length > 0 && start[length - 1] == '\r') --length;
        line = std::string_view(start, length);
        return checked(line);
      }
      if (atEnd_) {
        if (begin_ == end_) return false;
        line = std::string_view(start, end_ - begin_);
        begin_ = end_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return checked(line);
      }
      if (end_ - begin_ > kMaxSceneLine) tooLong();
      refill();
    }
  }

  long number() const { return number_; }

  // The input read but not yet taken as lines, for a caller that checks
  // lines in place; skipLine() then takes one of `bytes` (line end
  // included).
  std::string_view buffered() const { return std::string_view(data_ + begin_, end_ - begin_); }
  void skipLine(std::size_t bytes) {
    begin_ += bytes;
    ++number_;
  }

 private:
  bool checked(std::string_view line) {
    ++number_;
    if (line.size() > kMaxSceneLine) tooLong();
    return true;
  }

  [[noreturn]] void tooLong() const {
    throw ToolError(name_ + ":" + std::to_string(number_ + 1) + ": a line of at most " +
                    std::to_string(kMaxSceneLine) + " bytes expected");
  }

  // The line begun and not ended goes along with the next block.
  void refill() {
    const std::string_view got = reader_->next(buffered());
    data_ = got.data();
    begin_ = 0;
    end_ = got.size();
    atEnd_ = reader_->atEnd();
  }

  const std::string& name_;
  std::unique_ptr<BlockReader> reader_;  // none for a scene held in memory
  const char* data_ = "";
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  long number_ = 0;
};

}  // namespace glyphray
