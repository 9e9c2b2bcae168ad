#include "ports/AdapterKey.h"

namespace palvek {

// Windows keeps a USB adapter's COM number across replugging into the same socket, and gives no
// cheaper identity to a program that opens it by name: the name it is shown under.
std::string AdapterKey(const PortTarget& target) {
  return target.displayName;
}

std::string PersistentName(const PortTarget&) {
  return "";
}

std::vector<std::string> AdapterKeysNamedBy(const PortTarget& target) {
  return {AdapterKey(target)};
}

std::string AdapterName(const PortTarget& target) {
  return target.displayName;
}

}  // namespace palvek
