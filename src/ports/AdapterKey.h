// The name an adapter is remembered by: the same adapter gets the same name whichever port
// name it was opened by, and keeps it across runs where the system can tell. One implementation
// per system.
#pragma once

#include <string>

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

}  // namespace palvek
