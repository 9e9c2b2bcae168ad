// Where the component finds its devices on Windows.
#include "serial/CommX.h"
#include "serial/windows/WindowsCommDevice.h"

namespace palvek {

DeviceOpener DefaultDeviceOpener() {
  return &os_windows::OpenWindowsCommDevice;
}

// The \\.\ form reaches every port, COM10 and above included, which the bare name does not.
std::string DevicePathForPort(std::int32_t portNo) {
  return "\\\\.\\COM" + std::to_string(portNo);
}

}  // namespace palvek
