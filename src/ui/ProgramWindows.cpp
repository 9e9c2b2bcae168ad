#include "ui/ProgramWindows.h"

#include <utility>

namespace palvek {

ProgramWindows::ProgramWindows(MessageService& messages, std::vector<SerialPort> pinnedPorts) {
  main_ =
      std::make_unique<TMAIN>(messages, ListSystemPorts, DeviceOpener{}, std::move(pinnedPorts));
  monitor_ = std::make_unique<TMON>();
  indicator_ = std::make_unique<TIND>();
  main_->ConnectWindows(*monitor_, *indicator_);
}

ProgramWindows::~ProgramWindows() {
  main_.reset();
  monitor_.reset();
  indicator_.reset();
}

}  // namespace palvek
