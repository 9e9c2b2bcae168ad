// The UI-thread services of the core, over Qt's event loop. Construct it on the GUI thread once
// the QApplication exists; the serial workers reach the GUI thread only through Send.
#pragma once

#include <QObject>

#include "serial/UiThread.h"

namespace palvek {

class QtUiThread final : public UiThread {
 public:
  QtUiThread();

  void ProcessMessages() override;
  // From a worker: queued to the GUI thread, and the worker waits until the task has run there
  // (inside ProcessMessages, or in the event loop itself when no wait of the core is pumping).
  void Send(std::function<void()> task) override;
  void Pause(int ms) override;

 private:
  // Lives on the GUI thread; queued tasks are delivered to it.
  QObject receiver_;
};

}  // namespace palvek
