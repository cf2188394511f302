/*
 * Runs one job at a time on a thread created by the first start(). start() waits out the previous
 * job, then sets job_ and busy_ under mutex_; run() takes the job, runs it unlocked and clears
 * busy_, which ends wait().
 */
#include "platform/job_thread.h"

#include <system_error>
#include <utility>

namespace glyphray {

JobThread::~JobThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void JobThread::start(std::function<void()> job) {
  wait();
  if (!thread_.joinable() && !alone_) {
    try {
      thread_ = std::thread(&JobThread::run, this);
    } catch (const std::system_error&) {
      alone_ = true;
    }
  }
  if (alone_) {
    runJob(job);
    wait();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
    busy_ = true;
  }
  changed_.notify_all();
}

void JobThread::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  // failure_ stays set, so after a failed job each later start() throws here before its own job
  // runs.
  if (failure_) std::rethrow_exception(failure_);
}

void JobThread::runJob(const std::function<void()>& job) {
  std::exception_ptr failure;
  try {
    job();
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  failure_ = failure;
}

void JobThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A job handed over before a stop is still done: its caller may be
    // waiting for it.
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    const std::function<void()> job = std::move(job_);
    lock.unlock();
    runJob(job);
    lock.lock();
    // Cleared only after runJob() has stored the failure, so a caller that sees busy_ false also
    // sees the failure.
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace glyphray
