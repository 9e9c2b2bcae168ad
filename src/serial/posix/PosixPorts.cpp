// Where the component finds its devices on POSIX systems.
#include "serial/CommX.h"
#include "serial/posix/PosixCommDevice.h"

namespace palvek {

DeviceOpener DefaultDeviceOpener() {
  return &posix::OpenPosixCommDevice;
}

std::string DevicePathForPort(std::int32_t portNo) {
  return "/dev/ttyS" + std::to_string(static_cast<std::int64_t>(portNo) - 1);
}

}  // namespace palvek
