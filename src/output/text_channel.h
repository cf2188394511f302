// The three text channels of a run: the console and the two output files.
//
// A channel takes text in pieces and keeps its current line open until a
// writer ends it; the line end is CR LF on every channel and the only thing
// a channel ever adds. File channels hold back at most one 512-byte block;
// the console holds back nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/failure.h"
#include "output/line_room.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace glyphray {

class OpenFiles;

namespace location {
inline constexpr std::uint16_t kTextChannel = 0x0202;
inline constexpr FailureLocation kWriteFile{kTextChannel, 0x0001};
inline constexpr FailureLocation kCloseFile{kTextChannel, 0x0002};
}  // namespace location

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr int kConsoleWidth = 80;

class TextChannel {
 public:
  // The console channel on `device`, column 0.
  explicit TextChannel(ConsoleDevice& device);

  // A file channel writing to the open `file`; made by OpenFiles::openOutput,
  // which keeps it on the list of open files.
  TextChannel(FileSystem& files, FileHandle file, OpenFiles& list);

  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Writes a text item. On the console the fit rule runs first: when the
  // column is not 0 and the item is longer than the room left on the line
  // (W - column), a line end is written before it.
  void writeItem(std::string_view text) {
    if (device_ != nullptr) fitItem(text.size());
    put(text);
  }

  // Writes text unchanged with no fit rule (rendered templates).
  void writeRaw(std::string_view text) { put(text); }

  // File channels: kLineSpace bytes of room for the next bytes, which only
  // count once commitLine() takes them (room past the end,
  // output/line_room.h). Rendering straight into the channel saves a copy
  // on the pixel lines.
  char* lineSpace() { return buffer_ + used_; }

  // File channels: takes the bytes from lineSpace() up to `end` as written,
  // with the same effect as writeRaw() of them.
  void commitLine(const char* end) {
    used_ = static_cast<std::size_t>(end - buffer_);
    if (used_ > kBlockSize) spillBlock();
  }

  // Writes the line end; the console's column becomes 0.
  void endLine() {
    put(kLineEnd);
    sinceLineEnd_ = 0;
  }

  // File channels: writes out the waiting bytes, releases the file and takes
  // it off the list of open files. Raises the failure of a write or close
  // that the file system refuses; the file is off the list either way.
  void close();

  // Console: the column the fit rule works with. On the screen rows wrap at
  // W and a just-filled row counts as W; redirected, it is the number of
  // characters since the last line end.
  int column() const;

  bool isOpen() const { return open_; }

 private:
  void put(std::string_view text) {
    if (device_ != nullptr) {
      device_->write(text);
      sinceLineEnd_ += text.size();
      return;
    }
    // Most pieces fit in the block as it is.
    if (text.size() <= kBlockSize - used_) {
      std::memcpy(buffer_ + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    putFile(text);
  }
  void putFile(std::string_view text);
  void spillBlock();
  void fitItem(std::size_t length);
  void writeBlock();
  // Writes the first `count` waiting bytes; raises the failure when the
  // file does not take them all.
  void writeOut(std::size_t count);
  [[noreturn]] void abandon(FailureCode failure);

  // Console.
  ConsoleDevice* device_ = nullptr;
  bool screen_ = false;
  std::size_t sinceLineEnd_ = 0;

  // File.
  FileSystem* files_ = nullptr;
  OpenFiles* list_ = nullptr;
  FileHandle file_ = -1;
  bool open_ = false;
  // Bytes waiting: at most one block between calls; during a line rendered
  // in place, up to kLineSpace more.
  std::size_t used_ = 0;
  char buffer_[kBlockSize + kLineSpace];
};

}  // namespace glyphray
