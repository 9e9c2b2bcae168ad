// Opens a component on a device path with the board link's line settings, as the main window
// sets them up.
#pragma once

#include <string>

#include "serial/CommX.h"

namespace palvek::bench {

inline void SetUpBoardPort(TCommX& comm, const std::string& path) {
  comm.SetDevicePath(path);
  comm.SetBitRate(1250000);
  comm.SetParityBit(cpbEven);
  comm.SetStopBit(csb2);
  comm.SetFlowCtrl(cfcNone);
  comm.SetTimeOutReceive(500);
}

}  // namespace palvek::bench
