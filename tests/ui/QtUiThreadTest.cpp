// The Qt UI-thread services: a worker's task runs on the GUI thread while it pumps, the worker
// waits for it, and a failure comes back to the worker instead of unwinding through Qt.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/ui/UiTestSupport.h"
#include "ui/QtUiThread.h"

namespace palvek::test {
namespace {

TEST(QtUiThread, SendFromAWorkerRunsOnTheGuiThreadAndWaits) {
  App();
  QtUiThread ui;
  QThread* ranOn = nullptr;
  std::atomic<bool> returned{false};
  std::atomic<bool> failureReachedWorker{false};
  std::thread worker([&] {
    ui.Send([&] { ranOn = QThread::currentThread(); });
    returned = true;
    try {
      ui.Send([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& e) {
      failureReachedWorker = std::string(e.what()) == "refused";
    }
  });
  for (int i = 0; i < 5000 && !failureReachedWorker; ++i) {
    ui.ProcessMessages();
    ui.Pause(1);
  }
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ranOn, QThread::currentThread());
  EXPECT_TRUE(failureReachedWorker);

  // On the GUI thread itself it runs at once.
  bool ranNow = false;
  ui.Send([&] { ranNow = true; });
  EXPECT_TRUE(ranNow);
}

}  // namespace
}  // namespace palvek::test
