// The three windows of the program, created in their order (the main window, whose creation
// handler runs first, then the monitor and the indicator); destroyed main window first, since its
// operations refer to the other two and its port closes with it. The program and the GUI tests
// build them here alike; the tests hand in their own ports, opener and message boxes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ports/SerialPorts.h"
#include "serial/CommX.h"
#include "ui/DemoBoard.h"
#include "ui/MainWindow.h"
#include "ui/MessageService.h"
#include "ui/MonitorWindow.h"
#include "ui/ProgressWindow.h"

namespace palvek {

// What the windows are built from, besides the message boxes.
struct ProgramSetup {
  PortSource ports = ListSystemPorts;
  DeviceOpener opener = {};  // empty: the system's own
  std::vector<SerialPort> pinnedPorts = {};
  StartPort startPort = {};
  std::vector<std::string> unremembered = {};  // ports whose adapter nothing is kept of
  // How the fixed pauses of opening, closing and the operations wait: empty, they sleep as the
  // board and the servo need; a test gives a recorder.
  std::function<void(int ms)> pause = {};
};

// Lists the demo board's port first and opens it at start, with the board's ready message in
// place of the usual one; nothing is kept of it in the user's state file, as the port is gone
// with the program.
void UseDemoBoard(ProgramSetup& setup, const DemoBoard& demo);

class ProgramWindows {
 public:
  explicit ProgramWindows(MessageService& messages, ProgramSetup setup = {});
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  MainWindow& Main() { return *main_; }
  MonitorWindow& Monitor() { return *monitor_; }
  ProgressWindow& Indicator() { return *indicator_; }

 private:
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<MonitorWindow> monitor_;
  std::unique_ptr<ProgressWindow> indicator_;
};

}  // namespace palvek
