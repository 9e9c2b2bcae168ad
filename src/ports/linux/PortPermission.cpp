/*
 * Answers whether permissions keep this user from a port, pairing a refusal with the advice
 * AccessAdviceFor gives for the running system. One function checks a single path, another the
 * whole port list, while DeniedAccessAdvice makes no check of its own.
 */
#include "ports/PortPermission.h"

#include "ports/linux/AccessRule.h"
#include "ports/linux/SysfsPermission.h"

namespace palvek {

namespace {

AccessAdvice AdviceFor(const std::string& devicePath) {
  return AccessAdviceFor(devicePath, RunningSystem());
}

}  // namespace

AccessAdvice DeniedAccessAdvice(const std::string& devicePath) {
  return AdviceFor(devicePath);
}

std::optional<AccessAdvice> PortPermissionDenied(const std::string& devicePath) {
  // Unknown, as for an absent device, also yields nullopt.
  if (CheckDeviceAccess(devicePath) != DeviceAccess::Denied) return std::nullopt;
  return AdviceFor(devicePath);
}

std::optional<AccessAdvice> SerialPortsDenied(const std::vector<SerialPort>& listed) {
  std::vector<std::string> names;
  for (const SerialPort& port : listed) names.push_back(port.name);
  const std::optional<std::string> denied =
      SysfsDeniedDevice("/sys", "/dev", names, CheckDeviceAccess);
  if (!denied) return std::nullopt;
  return AdviceFor(*denied);
}

}  // namespace palvek
