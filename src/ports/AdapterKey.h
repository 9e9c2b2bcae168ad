// The name an adapter is remembered by: the same adapter gets the same name whichever port
// name it was opened by, and keeps it across runs where the system can tell. One implementation
// per system.
#pragma once

#include <string>
#include <vector>

#include "ports/SerialPorts.h"

namespace palvek {

// Linux: "by-id:" and the adapter's /dev/serial/by-id name where udev gives one, else
// "usb:VID:PID:SERIAL" for a USB adapter with a serial number, else the device's resolved path.
// Windows: "COM<n>".
std::string AdapterKey(const PortTarget& target);

// The adapter's lasting name where the system gives one: on Linux its /dev/serial/by-id path,
// which names the same adapter whichever ttyUSB it became; "" when udev made none, and on
// Windows.
std::string PersistentName(const PortTarget& target);

// Every key the adapter that target names may be remembered under, whether it is there now or
// not: AdapterKey, and on Linux, for a path among the by-id links, the key that link gave (the
// link goes with its adapter).
std::vector<std::string> AdapterKeysNamedBy(const PortTarget& target);

// The port's name as it was opened, which outlives its device: Linux, the path made absolute
// (not resolved); Windows, COM<n>. Kept beside the key, so that an adapter unplugged can still
// be found by the name the user knows it by.
std::string AdapterName(const PortTarget& target);

}  // namespace palvek
