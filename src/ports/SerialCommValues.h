// Turns the values of the system's serial-port registry key into port names. Pure, so it builds
// and is tested everywhere; only the registry reading itself is Windows code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace palvek {

// Registry value types as the system numbers them; only plain strings name ports.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;

struct RegistryValue {
  std::string name;  // the system's device name ("\Device\Serial0"): not used
  std::uint32_t type = 0;
  std::string data;  // raw bytes as stored, terminating NUL(s) included when present
};

// The port names, in the order the values were enumerated: the data of each plain-string value,
// cut at its first NUL. Other types (expandable strings too) are skipped; duplicates stay.
std::vector<std::string> PortNamesFromValues(const std::vector<RegistryValue>& values);

}  // namespace palvek
