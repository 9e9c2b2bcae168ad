/*
 * Reads facts about a tty's device from sysfs, reporting failures as empty strings or nullopt.
 * TtyUsbAdapter climbs from the device's folder to the USB one and fills its fields through
 * ReadSysfsAttribute.
 */
#include "ports/linux/SysfsUsb.h"

#include <fstream>
#include <system_error>

namespace palvek {

namespace fs = std::filesystem;

std::string ReadSysfsAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  if (!in || !std::getline(in, value)) return {};
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  return value;
}

std::string TtyDriver(const fs::path& ttyDevice) {
  std::error_code ec;
  fs::path target = fs::read_symlink(ttyDevice / "driver", ec);
  return ec ? std::string() : target.filename().string();
}

std::optional<UsbAdapter> TtyUsbAdapter(const fs::path& ttyDevice) {
  std::error_code ec;
  // Links are resolved first so that parent_path climbs the real device tree, not class/tty.
  fs::path dir = fs::canonical(ttyDevice, ec);
  if (ec) return std::nullopt;
  // Looks at the device itself and at most three ancestors.
  for (int depth = 0; depth < 4 && dir.has_relative_path(); ++depth, dir = dir.parent_path()) {
    if (!fs::exists(dir / "idVendor", ec)) continue;
    return UsbAdapter{
        ReadSysfsAttribute(dir / "idVendor"),     ReadSysfsAttribute(dir / "idProduct"),
        ReadSysfsAttribute(dir / "manufacturer"), ReadSysfsAttribute(dir / "product"),
        ReadSysfsAttribute(dir / "serial"),       dir};
  }
  return std::nullopt;
}

}  // namespace palvek
