// What the component's two workers share: their thread, the terminate request and an end that
// the UI thread can wait for without blocking its event loop for more than a step.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace palvek {

class CommWorker {
 public:
  virtual ~CommWorker();
  CommWorker(const CommWorker&) = delete;
  CommWorker& operator=(const CommWorker&) = delete;

  // UI thread: starts the thread. Throws std::system_error when it cannot be created.
  void Start();
  // UI thread: asks the worker to end and wakes it.
  void RequestTerminate();
  bool TerminateRequested() const { return terminate_.load(std::memory_order_acquire); }
  // UI thread: waits at most `step` for the worker's run to end; true once it has ended (or
  // never started).
  bool WaitFinished(std::chrono::milliseconds step);
  // UI thread, after WaitFinished returned true: reclaims the thread.
  void Join();

 protected:
  CommWorker() = default;
  // For derived destructors: the thread must be gone before Wake is.
  void StopAndJoin();
  virtual void Run() = 0;
  virtual void Wake() = 0;  // ends the worker's current wait

 private:
  std::thread thread_;  // UI thread
  std::atomic<bool> terminate_{false};
  std::mutex lock_;
  std::condition_variable finishedChanged_;
  bool finished_ = false;  // guarded by lock_
};

}  // namespace palvek
