// Program start: the application "Palvek", then the main window, the monitor and the progress
// indicator in that order, then the event loop until the main window closes. "--demo" serves a
// simulated board and servo in-process, lists its port first and opens it, so every feature can
// be tried without hardware; "--port" opens a device of the user's choice at start. --help and
// --version print and exit before any window (or display) is needed.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/DemoBoard.h"
#include "ui/FontCheck.h"
#include "ui/MessageService.h"
#include "ui/ProgramArgs.h"
#include "ui/ProgramStart.h"
#include "ui/ProgramWindows.h"
#include "ui/UiLanguage.h"

#ifndef PALVEK_VERSION
#define PALVEK_VERSION "unknown"
#endif

int main(int argc, char* argv[]) {
  using namespace palvek;

  const ProgramArgs args = ParseProgramArgs(std::vector<std::string>(argv + 1, argv + argc));
  // Chosen once, for what is printed before the windows as for the windows.
  const Language language = ChooseLanguage(args.language);
  if (args.problem != ProgramArgs::Problem::None) {
    std::fputs(("palvek: " + ProblemText(args, language) + "\n" + ProgramUsage(language)).c_str(),
               stderr);
    return 2;
  }
  if (args.help) {
    std::fputs(ProgramUsage(language).c_str(), stdout);
    return 0;
  }
  if (args.version) {
    std::fputs("palvek " PALVEK_VERSION "\n", stdout);
    return 0;
  }

  const std::unique_ptr<QApplication> app = MakeApplication(argc, argv);
  if (args.checkFonts) return CheckFonts(stdout);
  UseLanguage(language);

  QtMessageService messages;
  // Outlives the main window: the port closes before the line goes.
  std::unique_ptr<DemoBoard> demo;
  ProgramSetup setup;
  if (args.demo) {
    try {
      demo = StartDemoBoard();
      UseDemoBoard(setup, *demo);
    } catch (const std::exception& e) {
      messages.ShowMessage(Tr(QT_TRANSLATE_NOOP("Palvek", "模擬ボードを起動できませんでした: %1"))
                               .arg(QString::fromStdString(e.what()))
                               .toStdString(),
                           "Palvek");
    }
  }
  // A port the user names is what they came for, also in demo mode.
  if (!args.port.empty()) setup.startPort = {args.port, ""};

  ProgramWindows windows(messages, std::move(setup));
  windows.Main().show();
  return QApplication::exec();
}
