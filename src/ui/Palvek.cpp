// Program start: the application "Palvek", then MAIN, MON and IND in that order, then the event
// loop until the main window closes. "--demo" serves a simulated board and servo in-process and
// lists its port first, so every feature can be tried without hardware.
#include <QApplication>
#include <QString>
#include <memory>

#include "ui/DemoBoard.h"
#include "ui/MessageService.h"
#include "ui/ProgramStart.h"
#include "ui/ProgramWindows.h"

int main(int argc, char* argv[]) {
  using namespace palvek;

  const std::unique_ptr<QApplication> app = MakeApplication(argc, argv);

  QtMessageService messages;
  std::unique_ptr<DemoBoard> demo;  // outlives MAIN: the port closes before the line goes
  std::vector<SerialPort> pinned;
  if (QApplication::arguments().contains(QStringLiteral("--demo"))) {
    try {
      demo = StartDemoBoard();
      pinned.push_back(demo->Port());
    } catch (const std::exception& e) {
      messages.ShowMessage(std::string("The simulated board could not start: ") + e.what(),
                           "Palvek");
    }
  }

  ProgramWindows windows(messages, pinned);
  windows.Main().show();
  return QApplication::exec();
}
