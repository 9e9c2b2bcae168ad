// The system-independent half of SerialPorts.h; ListSystemPorts lives in the system's folder.
#include "ports/SerialPorts.h"

#include <filesystem>
#include <system_error>

#include "ports/PortList.h"
#include "serial/CommX.h"
#include "serial/ControlEscapes.h"

namespace palvek {

std::optional<PortTarget> PortTargetForItem(const std::string& item) {
  if (item.empty() || item == "OFF") return std::nullopt;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  const bool comName =
      item.size() >= 3 && lower(item[0]) == 'c' && lower(item[1]) == 'o' && lower(item[2]) == 'm';
  if (comName) {
    auto no = ComPortNumber(item);
    if (!no) return std::nullopt;
    PortTarget t;
    t.portNo = *no;
    t.displayName = "COM" + std::to_string(*no);
    return t;
  }
  PortTarget t;
  t.devicePath = item;
  // A name typed with control characters (or bytes that are no UTF-8) is shown with them
  // escaped, as holder names are, so that none reaches a terminal raw.
  t.displayName = EscapeControls(item);
  return t;
}

// Paths are compared by where their links lead, as the standard library cannot compare devices.
bool SamePort(const std::string& a, const std::string& b) {
  const std::optional<PortTarget> first = PortTargetForItem(a);
  const std::optional<PortTarget> second = PortTargetForItem(b);
  if (!first || !second) return false;
  if (first->devicePath.empty() || second->devicePath.empty()) {
    return first->devicePath.empty() && second->devicePath.empty() &&
           first->portNo == second->portNo;
  }
  if (first->devicePath == second->devicePath) return true;
  std::error_code error;
  const std::filesystem::path firstLeadsTo =
      std::filesystem::weakly_canonical(first->devicePath, error);
  if (error) return false;
  const std::filesystem::path secondLeadsTo =
      std::filesystem::weakly_canonical(second->devicePath, error);
  return !error && firstLeadsTo == secondLeadsTo;
}

std::string PortDevicePath(const PortTarget& target) {
  return target.devicePath.empty() ? DevicePathForPort(target.portNo) : target.devicePath;
}

void OpenPortTarget(TCustomCommX& comm, const PortTarget& target) {
  comm.Close();
  // A path set before would win over the port number.
  comm.SetDevicePath(target.devicePath);
  if (target.devicePath.empty()) comm.SetPortNo(target.portNo);
  comm.Open();
}

}  // namespace palvek
