#include "ports/linux/SysfsPorts.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "ports/linux/SysfsUsb.h"

namespace palvek {

namespace fs = std::filesystem;

namespace {

bool IsLegacySerial(const std::string& tty, const std::string& driver) {
  if (driver == "serial8250") return true;
  if (tty.size() <= 4 || tty.compare(0, 4, "ttyS") != 0) return false;
  for (std::size_t i = 4; i < tty.size(); ++i) {
    if (tty[i] < '0' || tty[i] > '9') return false;
  }
  return true;
}

// Maker, product and serial number of the USB adapter behind the tty, "" when it is not USB.
std::string UsbDescription(const fs::path& device) {
  const std::optional<UsbAdapter> usb = TtyUsbAdapter(device);
  if (!usb) return {};
  std::string text;
  for (const std::string* v : {&usb->manufacturer, &usb->product, &usb->serial}) {
    if (v->empty()) continue;
    if (!text.empty()) text += ' ';
    text += *v;
  }
  return text;
}

}  // namespace

std::optional<bool> ProbeUartWithIoctl(const std::string& devicePath) {
  // Non-blocking so a port without carrier does not hold us; no controlling terminal taken.
  int fd = ::open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  serial_struct info{};
  const int rc = ::ioctl(fd, TIOCGSERIAL, &info);
  ::close(fd);
  if (rc != 0) return std::nullopt;
  return info.type != PORT_UNKNOWN;
}

std::optional<std::vector<SerialPort>> ListSysfsPorts(const std::string& sysRoot,
                                                      const std::string& devRoot,
                                                      const UartProbe& probe) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(sysRoot) / "class" / "tty", ec);
  if (ec) return std::nullopt;
  std::vector<SerialPort> ports;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string tty = it->path().filename().string();
    const fs::path device = it->path() / "device";
    // Virtual terminals, pseudo-terminals and the console have no device behind them.
    if (!fs::exists(device, ec)) continue;
    const std::string driver = TtyDriver(device);
    const std::string devicePath = devRoot + "/" + tty;
    if (IsLegacySerial(tty, driver)) {
      // Most PCs list ttyS0 to ttyS31 whether or not a UART is fitted.
      auto hasUart = probe ? probe(devicePath) : std::nullopt;
      if (!hasUart.value_or(false)) continue;
    }
    ports.push_back(SerialPort{devicePath, UsbDescription(device)});
  }
  return ports;
}

}  // namespace palvek
