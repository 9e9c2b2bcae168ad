// A UiThread without a GUI, for the command-line tool and the tests: the thread that constructs
// it is the UI thread; tasks sent from other threads wait in a queue until that thread calls
// ProcessMessages (or WaitAndProcess).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/UiThread.h"

namespace palvek {

class PlainUiThread final : public UiThread {
 public:
  // pause: how Pause waits. Sleeping for the time asked, unless a test gives a recorder: the
  // pauses settle hardware, which a fake device or a simulator does not need.
  explicit PlainUiThread(std::function<void(int ms)> pause = {});

  void ProcessMessages() override;
  void Send(std::function<void()> task) override;
  void Pause(int ms) override;
  // Only Send brings messages, and it wakes the wait, so waits need no pumping in between.
  int PumpIntervalMs() const override { return -1; }
  std::function<void()> ExchangeWaker(std::function<void()> waker) override;

  // UI thread only: wait at most `timeout` for a task to arrive, then run whatever is waiting.
  // Lets a plain loop sleep instead of spinning.
  void WaitAndProcess(std::chrono::milliseconds timeout);

  bool OnUiThread() const { return std::this_thread::get_id() == owner_; }

 private:
  struct Pending;

  const std::thread::id owner_;
  const std::function<void(int ms)> pause_;  // empty: sleep
  std::mutex lock_;
  std::condition_variable arrived_;   // a task was queued
  std::condition_variable finished_;  // a task has run
  std::deque<Pending*> queue_;        // guarded by lock_; entries live on the senders' stacks
  std::function<void()> waker_;       // guarded by lock_, and called under it
};

}  // namespace palvek
