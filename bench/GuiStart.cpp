// The program's start as palvek runs it (MakeApplication, ProgramWindows, main window shown),
// timed to the main window's first paint. Prints "shown_ns=<CLOCK_MONOTONIC ns>" and quits,
// so that the parent, which noted the clock before starting this process, gets the whole
// start-up including loading. The port message shown at creation is answered at once: a
// modal box would stop the clock on a person.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/MessageService.h"
#include "ui/ProgramStart.h"
#include "ui/ProgramWindows.h"

namespace {

class AnsweredMessages final : public palvek::MessageService {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  bool AskOkCancel(const std::string&, const std::string&) override { return true; }
};

// Notes the first paint of the watched window and ends the event loop after it.
class FirstPaint final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && shownNs_ == 0) {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      shownNs_ = static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }
  long long ShownNs() const { return shownNs_; }

 private:
  long long shownNs_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  using namespace palvek;
  const std::unique_ptr<QApplication> app = MakeApplication(argc, argv);

  AnsweredMessages messages;
  ProgramWindows windows(messages);

  FirstPaint probe;
  windows.Main().installEventFilter(&probe);
  // Only a guard against a window that never paints; not part of the measurement.
  QTimer::singleShot(10'000, qApp, &QCoreApplication::quit);
  windows.Main().show();
  QApplication::exec();

  if (probe.ShownNs() == 0) return 1;
  std::printf("shown_ns=%lld\n", probe.ShownNs());
  return 0;
}
