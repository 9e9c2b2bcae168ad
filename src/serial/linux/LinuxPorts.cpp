// Where the component finds its devices on Linux.
#include "serial/CommX.h"
#include "serial/linux/LinuxCommDevice.h"

namespace palvek {

DeviceOpener DefaultDeviceOpener() {
  return &os_linux::OpenLinuxCommDevice;
}

std::string DevicePathForPort(std::int32_t portNo) {
  return "/dev/ttyS" + std::to_string(static_cast<std::int64_t>(portNo) - 1);
}

}  // namespace palvek
