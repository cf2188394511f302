// Writing an output's blocks on a thread of its own.
//
// A program that makes a large output block by block can go on making the
// next block while the kernel copies the last one into the file: write()
// hands a block over and returns at once. One block is in hand at a time,
// so memory stays what the caller's blocks take.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/replacing_file.h"

namespace glyphray {

class BlockWriter {
 public:
  explicit BlockWriter(ReplacingFile& file) : file_(file) {}
  // Waits for the block in hand; its failure then goes unreported (the
  // file is being abandoned, or wait() has reported everything before).
  ~BlockWriter();

  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Waits for the block handed over before (see wait()), then hands over
  // `block`, which must stay as it is until the next write() or wait()
  // returns. When no thread can be started, writes it here and now.
  void write(std::string_view block);

  // Returns once every block handed over is in the file (as
  // ReplacingFile::write leaves it); throws the ToolError of the first
  // block the file refused, then and at every later call.
  void wait();

 private:
  void run();

  ReplacingFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view block_;  // handed over and not yet written
  bool busy_ = false;
  bool stopping_ = false;
  bool alone_ = false;  // no thread: blocks are written by the caller
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace glyphray
