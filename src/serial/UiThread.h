// The services the core needs from the thread that owns the user interface. All device logic
// runs on that thread; the serial port's worker threads reach it only through Send.
// The Qt front end implements this over its event loop; the command-line tool and the tests use
// PlainUiThread.
#pragma once

#include <functional>

namespace palvek {

class UiThread {
 public:
  virtual ~UiThread() = default;

  // UI thread only: run everything waiting for the UI thread (including tasks from Send), then
  // return. Handlers of the user interface may run inside this call.
  virtual void ProcessMessages() = 0;

  // Any thread: run task on the UI thread and return once it has run. Called on the UI thread
  // itself, it runs the task at once.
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
};

}  // namespace palvek
