// The Linux port source: the tty devices that sysfs lists with a real device behind them.
// Parameterised by its roots and its UART probe so tests can run it on a tree of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/SerialPorts.h"

namespace palvek {

// Whether a legacy serial port (ttyS*) has a UART behind it. nullopt when that cannot be told
// (no permission, device busy); such ports are left out like ports without a UART.
using UartProbe = std::function<std::optional<bool>(const std::string& devicePath)>;

// The probe for real hardware: TIOCGSERIAL, a UART type other than PORT_UNKNOWN.
std::optional<bool> ProbeUartWithIoctl(const std::string& devicePath);

// sysRoot holds class/tty (normally "/sys"); names are devRoot + "/" + the tty name.
// nullopt when sysRoot/class/tty cannot be read.
std::optional<std::vector<SerialPort>> ListSysfsPorts(const std::string& sysRoot,
                                                      const std::string& devRoot,
                                                      const UartProbe& probe);

}  // namespace palvek
