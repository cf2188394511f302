/*
 * Writes blocks to the file on one background thread, one block at a time. write() waits for the
 * previous block, then sets block_ and busy_ under mutex_ and signals changed_; run() writes the
 * block unlocked, stores any failure and clears busy_, which lets wait() return or rethrow. Once a
 * thread cannot be started, alone_ stays set and blocks are written in the caller.
 */
#include "platform/block_writer.h"

#include <system_error>

namespace glyphray {

BlockWriter::~BlockWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BlockWriter::write(std::string_view block) {
  wait();
  if (!thread_.joinable() && !alone_) {
    try {
      thread_ = std::thread(&BlockWriter::run, this);
    } catch (const std::system_error&) {
      alone_ = true;
    }
  }
  if (alone_) {
    file_.write(block);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    block_ = block;
    busy_ = true;
  }
  changed_.notify_all();
}

void BlockWriter::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (failure_) std::rethrow_exception(failure_);
}

void BlockWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    // Leaves only when no block is in hand, so one handed over before the destructor ran is still
    // written.
    if (!busy_) return;
    // A refused block ends the writing: the blocks after it would leave a
    // hole in the file, which is abandoned anyway.
    if (!failure_) {
      const std::string_view block = block_;
      lock.unlock();
      std::exception_ptr failure;
      try {
        file_.write(block);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      failure_ = failure;
    }
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace glyphray
