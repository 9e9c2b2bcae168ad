// The system's serial ports on Windows: the string values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM,
// which every serial driver fills in while its port exists. Read only.
#include <windows.h>

#include "ports/SerialCommValues.h"
#include "ports/SerialPorts.h"

namespace palvek {

namespace {

// No port name comes near this; a key that keeps asking for more is not a port list.
constexpr DWORD kLargestValue = 1u << 20;

class RegistryKey {
 public:
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() { RegCloseKey(key_); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

// Every value of the key, in the order the system enumerates them; nullopt when the key
// cannot be read.
std::optional<std::vector<RegistryValue>> ReadValues(HKEY key) {
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  std::vector<RegistryValue> values;
  std::string name;
  std::string data;
  for (DWORD index = 0;;) {
    // A port that appears while we list makes the sizes grow: retry the same index larger.
    name.assign(maxName + 1, '\0');
    data.assign(maxData + 1, '\0');
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result == ERROR_MORE_DATA) {
      if (maxData > kLargestValue) return std::nullopt;
      maxName = maxName * 2 + 64;
      maxData = maxData * 2 + 64;
      continue;
    }
    if (result != ERROR_SUCCESS) return std::nullopt;
    name.resize(nameLength);
    data.resize(dataLength);
    values.push_back(RegistryValue{name, type, data});
    ++index;
  }
  return values;
}

}  // namespace

std::optional<std::vector<SerialPort>> ListSystemPorts() {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &opened) !=
      ERROR_SUCCESS)
    return std::nullopt;
  RegistryKey key(opened);
  auto values = ReadValues(key.get());
  if (!values) return std::nullopt;
  std::vector<SerialPort> ports;
  for (std::string& name : PortNamesFromValues(*values)) ports.push_back({std::move(name), ""});
  return ports;
}

}  // namespace palvek
