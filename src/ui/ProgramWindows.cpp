/*
 * Builds the three windows from a ProgramSetup, connects them and takes them down in a fixed
 * order; UseDemoBoard only fills in the setup, so it has to run before the windows are made.
 */
#include "ui/ProgramWindows.h"

#include <utility>

namespace palvek {

void UseDemoBoard(ProgramSetup& setup, const DemoBoard& demo) {
  setup.pinnedPorts.push_back(demo.Port());
  setup.startPort = {demo.Port().name, demo.ReadyMessage()};
  setup.unremembered.push_back(demo.Port().name);
}

ProgramWindows::ProgramWindows(MessageService& messages, ProgramSetup setup) {
  main_ = std::make_unique<MainWindow>(messages, std::move(setup.ports), std::move(setup.opener),
                                       std::move(setup.pinnedPorts), std::move(setup.startPort),
                                       std::move(setup.unremembered), std::move(setup.pause));
  monitor_ = std::make_unique<MonitorWindow>();
  monitor_->PlaceBeside(main_.get());
  indicator_ = std::make_unique<ProgressWindow>();
  main_->ConnectWindows(*monitor_, *indicator_);
}

ProgramWindows::~ProgramWindows() {
  // Members are destroyed in reverse order of declaration, which would leave main_ for last; these
  // resets put it first.
  main_.reset();
  monitor_.reset();
  indicator_.reset();
}

}  // namespace palvek
