// One job at a time on a thread of its own.
//
// The caller hands a job over and goes on with its own work; wait() returns
// once the job is done. A job's failure comes back to the caller from
// wait(), then and at every later call, so that no failure is lost between
// hand-overs. The thread starts with the first job; where no thread can be
// started, start() runs the job at once in the caller, with the same
// outcome.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace glyphray {

class JobThread {
 public:
  JobThread() = default;
  // Waits for the job in hand, then stops the thread; the job's failure
  // then goes unreported (the caller is giving up, or wait() has reported
  // everything before).
  ~JobThread();

  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Waits for the job handed over before (see wait()), then hands over
  // `job`. Throws the failure of an earlier job instead, and the job's own
  // when it runs in the caller.
  void start(std::function<void()> job);

  // Returns once the job handed over is done; throws what a job threw.
  void wait();

 private:
  void run();
  // Runs `job`, keeping what it throws as the failure.
  void runJob(const std::function<void()>& job);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;  // handed over and not yet done
  bool busy_ = false;
  bool stopping_ = false;
  bool alone_ = false;  // no thread: jobs run in the caller
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace glyphray
