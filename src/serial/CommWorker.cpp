/*
 * Runs a derived worker on its own thread and ends it by request, stepwise wait and join.
 */
#include "serial/CommWorker.h"

namespace palvek {

// Derived classes stop and join in their own destructors, while Wake still exists.
CommWorker::~CommWorker() = default;

void CommWorker::StopAndJoin() {
  if (!thread_.joinable()) return;
  RequestTerminate();
  thread_.join();
}

void CommWorker::Start() {
  thread_ = std::thread([this] {
    Run();
    {
      // Under the lock, so a waiter cannot test finished_, miss the change and sleep through the
      // notify.
      std::lock_guard<std::mutex> guard(lock_);
      finished_ = true;
    }
    finishedChanged_.notify_all();
  });
}

void CommWorker::RequestTerminate() {
  // Stored before Wake: a worker woken first could see no request and wait again.
  terminate_.store(true, std::memory_order_release);
  Wake();
}

bool CommWorker::WaitFinished(std::chrono::milliseconds step) {
  if (!thread_.joinable()) return true;
  std::unique_lock<std::mutex> guard(lock_);
  return finishedChanged_.wait_for(guard, step, [this] { return finished_; });
}

void CommWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace palvek
