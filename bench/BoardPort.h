// Opens a component on a device path with the board link's line settings, as the main window
// sets them up.
#pragma once

#include <string>

#include "board/BoardLine.h"
#include "serial/CommX.h"

namespace palvek::bench {

inline void SetUpBoardPort(TCommX& comm, const std::string& path) {
  comm.SetDevicePath(path);
  ConfigureBoardLine(comm);
}

}  // namespace palvek::bench
