/*
 * Decides whether permissions stand between this user and the serial devices, and what would lift
 * them. SysfsDeniedDevice gathers candidates from the given list and sysfs, then passes them to
 * the supplied check until one is permitted; SysfsPortsDenied reduces that to a yes or no.
 * AdviseAccess works apart from them, on ownership facts alone.
 */
#include "ports/linux/SysfsPermission.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace palvek {

namespace fs = std::filesystem;

DeviceAccess CheckDeviceAccess(const std::string& devicePath) {
  if (::faccessat(AT_FDCWD, devicePath.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
    return DeviceAccess::Permitted;
  }
  // Only EACCES counts as a refusal; ENOENT for an unplugged device, for example, gives Unknown.
  return errno == EACCES ? DeviceAccess::Denied : DeviceAccess::Unknown;
}

AccessAdvice AdviseAccess(const DeviceOwnership& device) {
  AccessAdvice advice;
  advice.group = device.group;
  advice.owner = device.owner;
  advice.serialGroup = device.serialGroup;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", device.mode & 07777);
  advice.mode = mode;
  // Both bits are required: 0660 passes, while 0640 lets the group only read and ends as
  // Restricted.
  const bool groupMay = (device.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (!groupMay || device.group == "root" || device.group == "gid 0") {
    advice.kind = AccessAdvice::Kind::Restricted;
  } else {
    advice.kind =
        device.inGroupOnRecord ? AccessAdvice::Kind::LogInAgain : AccessAdvice::Kind::JoinGroup;
  }
  return advice;
}

std::optional<std::string> SysfsDeniedDevice(const std::string& sysRoot, const std::string& devRoot,
                                             const std::vector<std::string>& listed,
                                             const AccessCheck& check) {
  std::vector<std::string> devices = listed;
  std::error_code ec;
  fs::directory_iterator it(fs::path(sysRoot) / "class" / "tty", ec);
  // A failed open or increment ends the scan, and the devices gathered so far are still checked.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code deviceError;
    if (fs::exists(it->path() / "device", deviceError)) {
      devices.push_back(devRoot + "/" + it->path().filename().string());
    }
  }
  std::optional<std::string> denied;
  for (const std::string& device : devices) {
    switch (check(device)) {
      case DeviceAccess::Permitted:
        // One usable port settles it, even after a denied one was found.
        return std::nullopt;
      case DeviceAccess::Denied:
        if (!denied) denied = device;
        break;
      case DeviceAccess::Unknown:
        break;
    }
  }
  return denied;
}

bool SysfsPortsDenied(const std::string& sysRoot, const std::string& devRoot,
                      const std::vector<std::string>& listed, const AccessCheck& check) {
  return SysfsDeniedDevice(sysRoot, devRoot, listed, check).has_value();
}

}  // namespace palvek
