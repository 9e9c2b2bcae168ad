/*
 * Derives the key an adapter is remembered under, trying the most lasting identity first: its
 * by-id link, then its USB ids with a serial number, then the bare device path. The path is
 * resolved before that, so a link and the node it leads to give one key. The functions taking
 * roots do the work; those taking a PortTarget run them on the system's own folders. AdapterName
 * stands apart: it follows no links.
 */
#include "ports/AdapterKey.h"

#include <filesystem>
#include <system_error>

#include "ports/linux/AdapterKeys.h"
#include "ports/linux/SysfsUsb.h"

namespace palvek {

namespace fs = std::filesystem;

namespace {

constexpr char kSysRoot[] = "/sys";
constexpr char kByIdDir[] = "/dev/serial/by-id";

// A path that cannot be resolved, such as an unplugged adapter's, is only tidied as text, so
// callers still get a path to work with.
fs::path ResolvedDevice(const std::string& devicePath) {
  std::error_code ec;
  fs::path device = fs::canonical(devicePath, ec);
  return ec ? fs::path(devicePath).lexically_normal() : device;
}

fs::path ByIdLinkTo(const std::string& byIdDir, const fs::path& device) {
  std::error_code ec;
  fs::directory_iterator it(byIdDir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Each link has its own error code, so a dangling one is passed over without ending the scan.
    std::error_code linkError;
    if (fs::canonical(it->path(), linkError) == device && !linkError) return it->path();
  }
  return {};
}

}  // namespace

std::string ByIdLinkUnder(const std::string& byIdDir, const std::string& devicePath) {
  return ByIdLinkTo(byIdDir, ResolvedDevice(devicePath)).string();
}

std::string AdapterKeyUnder(const std::string& sysRoot, const std::string& byIdDir,
                            const std::string& devicePath) {
  const fs::path device = ResolvedDevice(devicePath);
  // The by-id name holds the adapter's maker, product and serial: it survives replugging into
  // another socket, where ttyUSB0 may become ttyUSB1.
  if (const fs::path link = ByIdLinkTo(byIdDir, device); !link.empty())
    return "by-id:" + link.filename().string();
  const auto usb =
      TtyUsbAdapter(fs::path(sysRoot) / "class" / "tty" / device.filename() / "device");
  // Without a serial number two adapters of one model would share this key, so the path is used
  // instead.
  if (usb && !usb->serial.empty())
    return "usb:" + usb->vendorId + ":" + usb->productId + ":" + usb->serial;
  return device.string();
}

std::vector<std::string> AdapterKeysNamedByUnder(const std::string& sysRoot,
                                                 const std::string& byIdDir,
                                                 const std::string& devicePath) {
  std::vector<std::string> keys{AdapterKeyUnder(sysRoot, byIdDir, devicePath)};
  const fs::path path = fs::path(devicePath).lexically_normal();
  if (path.parent_path() == fs::path(byIdDir).lexically_normal() && path.has_filename()) {
    // A by-id path still yields its key after the link is gone, when the first key has fallen back
    // to the plain path.
    const std::string byId = "by-id:" + path.filename().string();
    if (byId != keys.front()) keys.push_back(byId);
  }
  return keys;
}

std::string AdapterKey(const PortTarget& target) {
  return AdapterKeyUnder(kSysRoot, kByIdDir, PortDevicePath(target));
}

std::vector<std::string> AdapterKeysNamedBy(const PortTarget& target) {
  return AdapterKeysNamedByUnder(kSysRoot, kByIdDir, PortDevicePath(target));
}

std::string AdapterName(const PortTarget& target) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(PortDevicePath(target), ec);
  return (ec ? fs::path(PortDevicePath(target)) : absolute).lexically_normal().string();
}

std::string PersistentName(const PortTarget& target) {
  return ByIdLinkUnder(kByIdDir, PortDevicePath(target));
}

}  // namespace palvek
