/*
 * Carries tasks from worker threads to the GUI thread through Qt's event queue; an exception kept
 * by RunTask surfaces in ProcessMessages, after the events are handled.
 */
#include "ui/QtUiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <thread>
#include <utility>

namespace palvek {

QtUiThread::QtUiThread(std::function<void(int ms)> pause) : pause_(std::move(pause)) {}

void QtUiThread::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ThrowTaskFailure();
}

void QtUiThread::Send(std::function<void()> task) {
  // A blocking queued call to the caller's own thread would deadlock, so the task runs directly.
  if (QThread::currentThread() == receiver_.thread()) {
    RunTask(task);
    return;
  }
  // RunTask keeps an exception from unwinding through Qt's event loop; ProcessMessages throws it.
  QMetaObject::invokeMethod(
      &receiver_, [this, &task] { RunTask(task); }, Qt::BlockingQueuedConnection);
}

void QtUiThread::Pause(int ms) {
  if (pause_) {
    pause_(ms);
    return;
  }
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace palvek
