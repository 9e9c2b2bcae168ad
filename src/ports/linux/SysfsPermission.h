// The Linux half of PortPermission.h: which serial devices this user may open, over sysfs.
// Parameterised by its roots and its access check so tests can run it on a tree of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/PortPermission.h"

namespace palvek {

enum class DeviceAccess { Permitted, Denied, Unknown };  // Unknown: absent, or cannot be told
using AccessCheck = std::function<DeviceAccess(const std::string& devicePath)>;

// The check for the real devices: reading and writing, with this process's effective ids.
DeviceAccess CheckDeviceAccess(const std::string& devicePath);

// The facts of one device that decide what would let this user open it.
struct DeviceOwnership {
  unsigned mode = 0;                    // its permission bits
  std::string owner;                    // by name, or "uid N"
  std::string group;                    // by name, or "gid N"
  bool inGroupOnRecord = false;         // the user database has this user in the group
  std::string serialGroup = "dialout";  // as AccessAdvice::serialGroup
};

// What would let this user open a device that refuses them. A group with read and write access
// is the one to join, unless it is root's own group, which no one should join for a port.
AccessAdvice AdviseAccess(const DeviceOwnership& device);

// A device this user is denied, when at least one serial device is denied and none is
// permitted; nothing otherwise. The devices are the
// listed ports and every tty in sysRoot/class/tty with a device behind it (named devRoot + "/" +
// the tty), so ports left out of the list for want of permission count as well.
std::optional<std::string> SysfsDeniedDevice(const std::string& sysRoot, const std::string& devRoot,
                                             const std::vector<std::string>& listed,
                                             const AccessCheck& check);
// True when at least one serial device is denied and none is permitted.
bool SysfsPortsDenied(const std::string& sysRoot, const std::string& devRoot,
                      const std::vector<std::string>& listed, const AccessCheck& check);

}  // namespace palvek
