// The UI-thread services of the core, over Qt's event loop. Construct it on the GUI thread once
// the QApplication exists; the serial workers reach the GUI thread only through Send.
#pragma once

#include <QObject>
#include <functional>

#include "serial/UiThread.h"

namespace palvek {

class QtUiThread final : public UiThread {
 public:
  // pause: how Pause waits. Sleeping for the time asked, unless a test gives a recorder: the
  // pauses settle hardware, which a simulator does not need.
  explicit QtUiThread(std::function<void(int ms)> pause = {});

  void ProcessMessages() override;
  // From a worker: queued to the GUI thread, and the worker waits until the task has run there
  // (inside ProcessMessages, or in the event loop itself when no wait of the core is pumping).
  void Send(std::function<void()> task) override;
  void Pause(int ms) override;

 private:
  // Lives on the GUI thread; queued tasks are delivered to it.
  QObject receiver_;
  const std::function<void(int ms)> pause_;  // empty: sleep
};

}  // namespace palvek
