// The serial device on Windows: a COM port opened exclusively for overlapped I/O, one overlapped
// record per kind of operation (read, write, line-event wait), each with its own event.
#pragma once

#include <memory>
#include <string>

#include "serial/OpenError.h"

namespace palvek::os_windows {

// path: "\\.\COMn" or any device path the system accepts. No device, and the reason, when the
// port does not exist, is held by another program, or the events it needs cannot be made.
OpenedDevice OpenWindowsCommDevice(const std::string& path);

// Whether a failed operation's error code means the device itself is gone (unplugged, driver
// stopped) rather than that one operation was refused. ERROR_OPERATION_ABORTED is not among
// them: a purge ends a request with it too.
bool IsDeviceLoss(unsigned long error);

}  // namespace palvek::os_windows
