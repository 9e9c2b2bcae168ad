// The serial device on Linux: a tty opened non-blocking and exclusively, driven with poll and
// epoll. Waits end early through eventfds: one wakes the line-event wait, one ends a write
// that a purge has aborted.
#pragma once

#include <memory>
#include <string>

#include "serial/OpenError.h"

namespace palvek::os_linux {

// No device, and the reason, when the path does not exist, is not a terminal, is this
// process's controlling terminal, is already open anywhere, a live UUCP lock file names it, or
// the system refuses it to this user.
OpenedDevice OpenLinuxCommDevice(const std::string& path);

}  // namespace palvek::os_linux
