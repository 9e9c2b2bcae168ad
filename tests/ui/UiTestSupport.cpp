#include "tests/ui/UiTestSupport.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QTest>
#include <utility>

extern "C" const char* __lsan_default_suppressions() {
  // Allocations that the font and display libraries keep for the life of the process.
  return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libglib\n";
}

namespace palvek::test {

QApplication& App() {
  static int argc = 1;
  static char name[] = "palvek_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows keep what they learn of a port in the user's state folder: not the
    // developer's, and not from one test to the next.
    qputenv("PALVEK_STATE_DIR", "");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (timer.elapsed() < ms);
}

DeviceOpener RedirectPath(const std::string& from, const std::string& to) {
  return [from, to](const std::string& path) {
    return DefaultDeviceOpener()(path == from ? to : path);
  };
}

PortSource FixedPorts(std::vector<SerialPort> ports) {
  return [ports] { return std::optional<std::vector<SerialPort>>(ports); };
}

Windows::Windows(ProgramSetup setup) {
  App();
  program_ = std::make_unique<ProgramWindows>(messages, std::move(setup));
  main = &program_->Main();
  monitor = &program_->Monitor();
  indicator = &program_->Indicator();
  main->show();
  Pump();
}

Windows::Windows(PortSource ports, DeviceOpener opener, std::vector<SerialPort> pinned,
                 StartPort start)
    : Windows(
          ProgramSetup{std::move(ports), std::move(opener), std::move(pinned), std::move(start)}) {}

Windows::~Windows() {
  program_.reset();
}

std::vector<std::string> Windows::MonitorLines() const {
  std::vector<std::string> lines;
  for (const QString& line : monitor->CMD_MON->toPlainText().split(QLatin1Char('\n'))) {
    lines.push_back(line.toStdString());
  }
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  return lines;
}

int Windows::SentFrames() const {
  int count = 0;
  for (const std::string& line : MonitorLines()) count += !line.empty() && line[0] == '>';
  return count;
}

void ChoosePort(TMAIN& main, const QString& item) {
  main.COM_NUM->showPopup();
  Pump();
  const int row = main.COM_NUM->findText(item);
  QAbstractItemView* view = main.COM_NUM->view();
  view->setCurrentIndex(view->model()->index(row, 0));
  QTest::keyClick(view, Qt::Key_Return);
  Pump();
}

void DismissPortList(TMAIN& main) {
  main.COM_NUM->showPopup();
  Pump();
  QTest::keyClick(main.COM_NUM->view(), Qt::Key_Escape);
  Pump();
}

QStringList PortItems(const TMAIN& main) {
  QStringList items;
  for (int i = 0; i < main.COM_NUM->count(); ++i) items << main.COM_NUM->itemText(i);
  return items;
}

}  // namespace palvek::test
