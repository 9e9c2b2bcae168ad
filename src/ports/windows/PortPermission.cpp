#include "ports/PortPermission.h"

namespace palvek {

// Any user may open a COM port that is free; a refusal there means another program holds it.
bool PortPermissionDenied(const std::string& /*devicePath*/) { return false; }

bool SerialPortsDenied(const std::vector<SerialPort>& /*listed*/) { return false; }

}  // namespace palvek
