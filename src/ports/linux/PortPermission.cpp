#include "ports/PortPermission.h"
#include "ports/linux/SysfsPermission.h"

namespace palvek {

bool PortPermissionDenied(const std::string& devicePath) {
  return CheckDeviceAccess(devicePath) == DeviceAccess::Denied;
}

bool SerialPortsDenied(const std::vector<SerialPort>& listed) {
  std::vector<std::string> names;
  for (const SerialPort& port : listed) names.push_back(port.name);
  return SysfsPortsDenied("/sys", "/dev", names, CheckDeviceAccess);
}

}  // namespace palvek
