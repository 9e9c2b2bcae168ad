#include "cli/BarePortName.h"

#include <sys/stat.h>

#include <cerrno>

#include "ports/SerialPorts.h"

namespace palvek::cli {

std::optional<std::string> DeviceForBareName(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const std::optional<PortTarget> target = PortTargetForItem(name);
  if (!target || target->devicePath.empty()) return std::nullopt;  // a COMn name
  struct stat info {};
  // Only a name that is surely not here: one that cannot be looked at is left as it was given.
  if (::lstat(name.c_str(), &info) == 0 || errno != ENOENT) return std::nullopt;
  return "/dev/" + name;
}

}  // namespace palvek::cli
