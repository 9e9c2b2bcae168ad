#include "ports/linux/SysfsPermission.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace palvek {

namespace fs = std::filesystem;

DeviceAccess CheckDeviceAccess(const std::string& devicePath) {
  if (::faccessat(AT_FDCWD, devicePath.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
    return DeviceAccess::Permitted;
  }
  return errno == EACCES ? DeviceAccess::Denied : DeviceAccess::Unknown;
}

bool SysfsPortsDenied(const std::string& sysRoot, const std::string& devRoot,
                      const std::vector<std::string>& listed, const AccessCheck& check) {
  std::vector<std::string> devices = listed;
  std::error_code ec;
  fs::directory_iterator it(fs::path(sysRoot) / "class" / "tty", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code deviceError;
    if (fs::exists(it->path() / "device", deviceError)) {
      devices.push_back(devRoot + "/" + it->path().filename().string());
    }
  }
  bool denied = false;
  for (const std::string& device : devices) {
    switch (check(device)) {
      case DeviceAccess::Permitted:
        return false;
      case DeviceAccess::Denied:
        denied = true;
        break;
      case DeviceAccess::Unknown:
        break;
    }
  }
  return denied;
}

}  // namespace palvek
