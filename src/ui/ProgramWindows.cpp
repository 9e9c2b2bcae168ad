#include "ui/ProgramWindows.h"

#include <utility>

namespace palvek {

ProgramWindows::ProgramWindows(MessageService& messages, std::vector<SerialPort> pinnedPorts,
                               StartPort startPort) {
  main_ = std::make_unique<TMAIN>(messages, ListSystemPorts, DeviceOpener{}, std::move(pinnedPorts),
                                  std::move(startPort));
  monitor_ = std::make_unique<TMON>();
  monitor_->PlaceBeside(main_.get());
  indicator_ = std::make_unique<TIND>();
  main_->ConnectWindows(*monitor_, *indicator_);
}

ProgramWindows::~ProgramWindows() {
  main_.reset();
  monitor_.reset();
  indicator_.reset();
}

}  // namespace palvek
