#include "ui/QtUiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <exception>
#include <thread>

namespace palvek {

QtUiThread::QtUiThread() = default;

void QtUiThread::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtUiThread::Send(std::function<void()> task) {
  if (QThread::currentThread() == receiver_.thread()) {
    task();
    return;
  }
  // An exception must not unwind through Qt's event loop: carry it back to the sender.
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      &receiver_,
      [&task, &failure] {
        try {
          task();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void QtUiThread::Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace palvek
