#include "ports/PortPermission.h"

namespace palvek {

// Any user may open a COM port that is free; a refusal there means another program holds it.
std::optional<AccessAdvice> PortPermissionDenied(const std::string& /*devicePath*/) {
  return std::nullopt;
}

AccessAdvice DeniedAccessAdvice(const std::string& /*devicePath*/) {
  return {};
}

std::optional<AccessAdvice> SerialPortsDenied(const std::vector<SerialPort>& /*listed*/) {
  return std::nullopt;
}

}  // namespace palvek
