// The system's serial ports, and how an item of the port list is opened, for the GUI and
// palvekctl alike.
// ListSystemPorts has one implementation per system, chosen by the build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvek {

class TCustomCommX;

struct SerialPort {
  std::string name;         // as listed and shown: "COM3" / "/dev/ttyUSB0"
  std::string description;  // maker, product, serial number; may be empty
};

// nullopt when the system's list cannot be read at all; otherwise in enumeration order.
std::optional<std::vector<SerialPort>> ListSystemPorts();

// How a list item is opened: COM<n> names through PortNo (leading zeros allowed: "COM03" opens
// port 3, shown as "COM3"); any other name as a device path, shown as listed with its control
// characters and any bytes that are no UTF-8 escaped (EscapeControls).
struct PortTarget {
  std::int32_t portNo = 0;  // used when devicePath is empty
  std::string devicePath;   // empty for COM<n> names
  std::string displayName;  // for people only: never opened
};

// nullopt when the item can't be opened: "OFF", empty, or COM followed by something that is no
// whole number ("COMX", "COM-1", "COM 3").
std::optional<PortTarget> PortTargetForItem(const std::string& item);

// Whether two port-list items open the same device: equal COM<n> numbers, or paths that lead to
// one device through symbolic links (a /dev/serial/by-id link and its /dev/ttyUSB0).
bool SamePort(const std::string& a, const std::string& b);

// The device path the target opens: its own, or for a COM<n> name the system's path for port n.
std::string PortDevicePath(const PortTarget& target);

// Opens comm on the target, closing what it had open: a COM<n> name through its port number,
// any other name through its device path. Throws what TCustomCommX::Open throws; the
// ECommError's OpenFailure() says why the device would not open (absent, busy, denied, ...).
void OpenPortTarget(TCustomCommX& comm, const PortTarget& target);

}  // namespace palvek
