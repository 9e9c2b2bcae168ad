#include "ports/SerialCommValues.h"

namespace palvek {

std::vector<std::string> PortNamesFromValues(const std::vector<RegistryValue>& values) {
  std::vector<std::string> names;
  for (const RegistryValue& value : values) {
    if (value.type != kRegSz) continue;
    // The stored string may or may not carry its terminator, and a careless writer may leave
    // bytes after it: the name ends at the first NUL.
    names.push_back(value.data.substr(0, value.data.find('\0')));
  }
  return names;
}

}  // namespace palvek
