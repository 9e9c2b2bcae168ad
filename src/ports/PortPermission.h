// Whether this user may open serial ports at all. On Linux the ports belong to a group (dialout)
// that a user must join, and a user outside it finds each port refused, or none listed, since the
// list leaves out legacy ports that cannot be probed. Windows has no such rule: there both
// answers are always false. One implementation per system, chosen by the build.
#pragma once

#include <string>
#include <vector>

#include "ports/SerialPorts.h"

namespace palvek {

// The device exists, and this user is not permitted to open it for reading and writing.
bool PortPermissionDenied(const std::string& devicePath);

// This user may open none of the system's serial devices for lack of permission: at least one
// is denied and none is permitted. listed: what ListSystemPorts gave.
bool SerialPortsDenied(const std::vector<SerialPort>& listed);

}  // namespace palvek
