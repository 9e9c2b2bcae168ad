// What sysfs tells of the device behind a tty: its driver and, for a USB adapter, the USB
// device's ids and descriptor strings. Shared by the port list, the adapter's identity and the
// port checks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace palvek {

struct UsbAdapter {
  std::string vendorId;  // "0403"
  std::string productId;
  std::string manufacturer;  // "" when the device gives none
  std::string product;
  std::string serial;
  std::filesystem::path directory;  // the USB device's own sysfs folder
};

// One line of a sysfs attribute, trailing blanks removed; "" when it cannot be read.
std::string ReadSysfsAttribute(const std::filesystem::path& file);

// ttyDevice: sysRoot/class/tty/<name>/device. The name of the driver bound to it, "" when none.
std::string TtyDriver(const std::filesystem::path& ttyDevice);

// The USB device the tty hangs off, nullopt when it is not USB. The tty's device is a USB
// interface (ttyACM) or a child of one (ttyUSB); the USB device is the first ancestor that has
// idVendor.
std::optional<UsbAdapter> TtyUsbAdapter(const std::filesystem::path& ttyDevice);

}  // namespace palvek
