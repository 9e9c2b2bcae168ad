/*
 * Carries tasks from other threads to the thread that constructed the object. Send queues a
 * Pending that lives on its own stack, wakes the UI thread and blocks until ProcessMessages has
 * run the task and set done. What a task throws is kept by RunTask and comes out once the queue is
 * empty.
 */
#include "serial/PlainUiThread.h"

namespace palvek {

struct PlainUiThread::Pending {
  std::function<void()> task;
  bool done = false;
};

PlainUiThread::PlainUiThread(std::function<void(int ms)> pause)
    : owner_(std::this_thread::get_id()), pause_(std::move(pause)) {}

void PlainUiThread::ProcessMessages() {
  for (;;) {
    Pending* next = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (queue_.empty()) break;
      next = queue_.front();
      queue_.pop_front();
    }
    // Run without the lock, so that other threads can queue meanwhile and the task may itself call
    // ProcessMessages.
    RunTask(next->task);
    {
      std::lock_guard<std::mutex> guard(lock_);
      // The last touch of next: once the sender sees done, it returns and its Pending is gone.
      next->done = true;
    }
    finished_.notify_all();
  }
  ThrowTaskFailure();
}

void PlainUiThread::Send(std::function<void()> task) {
  if (OnUiThread()) {
    RunTask(task);
    return;
  }
  Pending pending{std::move(task)};
  std::unique_lock<std::mutex> guard(lock_);
  queue_.push_back(&pending);
  arrived_.notify_all();
  if (waker_) waker_();
  finished_.wait(guard, [&] { return pending.done; });
}

void PlainUiThread::Pause(int ms) {
  if (pause_) {
    pause_(ms);
    return;
  }
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::function<void()> PlainUiThread::ExchangeWaker(std::function<void()> waker) {
  // Under the lock: once the waker is replaced no sender still calls it, so whatever it wakes
  // may go away.
  std::lock_guard<std::mutex> guard(lock_);
  std::swap(waker_, waker);
  if (waker_ && !queue_.empty()) waker_();
  return waker;
}

void PlainUiThread::WaitAndProcess(std::chrono::milliseconds timeout) {
  {
    std::unique_lock<std::mutex> guard(lock_);
    arrived_.wait_for(guard, timeout, [&] { return !queue_.empty(); });
  }
  ProcessMessages();
}

}  // namespace palvek
