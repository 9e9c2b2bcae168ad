#include "ports/AdapterKey.h"

namespace palvek {

// Windows keeps a USB adapter's COM number across replugging into the same socket, and gives no
// cheaper identity to a program that opens it by name.
std::string AdapterKey(const PortTarget& target) {
  return target.devicePath.empty() ? "COM" + std::to_string(target.portNo) : target.devicePath;
}

}  // namespace palvek
