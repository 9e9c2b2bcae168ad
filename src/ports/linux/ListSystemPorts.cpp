/*
 * Runs the sysfs port listing on the real /sys and /dev.
 */
#include "ports/SerialPorts.h"
#include "ports/linux/SysfsPorts.h"

namespace palvek {

std::optional<std::vector<SerialPort>> ListSystemPorts() {
  return ListSysfsPorts("/sys", "/dev", ProbeUartWithIoctl);
}

}  // namespace palvek
