// Writing an output's blocks on a thread of its own.
//
// A program that makes a large output block by block can go on making the
// next block while the kernel copies the last one into the file: write()
// hands a block over and returns at once. One block is in hand at a time,
// so memory stays what the caller's blocks take.
#pragma once

#include <string_view>

#include "platform/job_thread.h"
#include "platform/replacing_file.h"

namespace glyphray {

class BlockWriter {
 public:
  explicit BlockWriter(ReplacingFile& file) : file_(file) {}

  // Waits for the block handed over before (see wait()), then hands over
  // `block`, which must stay as it is until the next write() or wait()
  // returns. When no thread can be started, writes it here and now.
  void write(std::string_view block) {
    jobs_.start([this, block] { file_.write(block); });
  }

  // Returns once every block handed over is in the file (as
  // ReplacingFile::write leaves it); throws the ToolError of the first
  // block the file refused, then and at every later call.
  void wait() { jobs_.wait(); }

 private:
  ReplacingFile& file_;
  JobThread jobs_;  // its end waits for the block in hand
};

}  // namespace glyphray
