#include "ui/ProgramWindows.h"

#include <utility>

namespace palvek {

ProgramWindows::ProgramWindows(MessageService& messages, std::vector<SerialPort> pinnedPorts) {
  main_ =
      std::make_unique<TMAIN>(messages, ListSystemPorts, DeviceOpener{}, std::move(pinnedPorts));
  MAIN = main_.get();
  monitor_ = std::make_unique<TMON>();
  MON = monitor_.get();
  indicator_ = std::make_unique<TIND>();
  IND = indicator_.get();
  MAIN->ConnectWindows(*MON, *IND);
}

ProgramWindows::~ProgramWindows() {
  MAIN = nullptr;
  main_.reset();
  MON = nullptr;
  monitor_.reset();
  IND = nullptr;
  indicator_.reset();
}

}  // namespace palvek
