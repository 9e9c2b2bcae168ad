// The services the core needs from the thread that owns the user interface. All device logic
// runs on that thread; the serial port's worker threads reach it only through Send.
// The Qt front end implements this over its event loop; the command-line tool and the tests use
// PlainUiThread.
//
// A task that throws: Send never throws, so a worker never sees a handler's failure (under Qt
// it would end the program there). The exception comes out of ProcessMessages on the UI
// thread instead: ProcessMessages runs everything waiting, then throws the oldest failure not
// yet thrown, one per call. A task that ran outside any ProcessMessages (Send on the UI thread
// itself, or an event loop's own dispatch) has its failure thrown by the next call.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <utility>

namespace palvek {

class UiThread {
 public:
  virtual ~UiThread() = default;

  // UI thread only: run everything waiting for the UI thread (including tasks from Send), then
  // return, or throw the oldest failure of a task (see above). Handlers of the user interface
  // may run inside this call.
  virtual void ProcessMessages() = 0;

  // Any thread: run task on the UI thread and return once it has run. Called on the UI thread
  // itself, it runs the task at once. Never throws what the task throws.
  virtual void Send(std::function<void()> task) = 0;

  // UI thread only: block outright for ms milliseconds; nothing is processed meanwhile.
  virtual void Pause(int ms) = 0;

  // UI thread only: the longest, in ms, that a wait of the UI thread may block before it must
  // process messages again. Negative when messages arrive only through Send: a wait may then
  // block until the waker it installed with ExchangeWaker is called.
  virtual int PumpIntervalMs() const { return 1; }

  // UI thread only: installs the function that Send calls, on the sending thread, once its task
  // is queued, and returns the one it replaces (for a nested wait to put back). The waker must
  // be quick and must not call into this UiThread. When a task is already waiting it is called
  // at once. The default keeps none, since a bounded interval needs no waking.
  virtual std::function<void()> ExchangeWaker(std::function<void()> /*waker*/) { return {}; }

 protected:
  // UI thread only, for implementations: runs a task that Send delivered and keeps what it
  // throws for ThrowTaskFailure.
  void RunTask(const std::function<void()>& task) noexcept {
    try {
      task();
    } catch (...) {
      failures_.push_back(std::current_exception());
    }
  }
  // UI thread only, at the end of ProcessMessages: throws the oldest kept failure, if any.
  void ThrowTaskFailure() {
    if (failures_.empty()) return;
    std::exception_ptr failure = std::move(failures_.front());
    failures_.pop_front();
    std::rethrow_exception(failure);
  }

 private:
  // Touched only on the UI thread, so no lock guards it.
  std::deque<std::exception_ptr> failures_;
};

}  // namespace palvek
