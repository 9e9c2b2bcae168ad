// The Linux half of PortPermission.h: which serial devices this user may open, over sysfs.
// Parameterised by its roots and its access check so tests can run it on a tree of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace palvek {

enum class DeviceAccess { Permitted, Denied, Unknown };  // Unknown: absent, or cannot be told
using AccessCheck = std::function<DeviceAccess(const std::string& devicePath)>;

// The check for the real devices: reading and writing, with this process's effective ids.
DeviceAccess CheckDeviceAccess(const std::string& devicePath);

// True when at least one serial device is denied and none is permitted. The devices are the
// listed ports and every tty in sysRoot/class/tty with a device behind it (named devRoot + "/" +
// the tty), so ports left out of the list for want of permission count as well.
bool SysfsPortsDenied(const std::string& sysRoot, const std::string& devRoot,
                      const std::vector<std::string>& listed, const AccessCheck& check);

}  // namespace palvek
