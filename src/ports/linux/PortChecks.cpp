#include "ports/PortChecks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "ports/linux/SysfsUsb.h"

namespace palvek {

namespace fs = std::filesystem;

namespace {

// Programs that take a USB serial adapter for a device of their own as soon as it is plugged
// in, and the step that stops them. brltty claims common adapters as braille displays;
// ModemManager probes every new serial port for a modem, sending its own bytes.
struct Grabber {
  const char* process;
  const char* what;
  const char* fix;
};
constexpr Grabber kGrabbers[] = {
    {"brltty", "the braille display service",
     "sudo systemctl mask --now brltty-udev.service brltty.service (or remove the brltty "
     "package when no braille display is used)"},
    {"ModemManager", "the modem service",
     "sudo systemctl stop ModemManager (or, to keep it, a udev rule setting "
     "ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the adapter)"},
};

const Grabber* GrabberNamed(const std::string& process) {
  for (const Grabber& g : kGrabbers)
    if (process == g.process) return &g;
  return nullptr;
}

// The words of a line that begins with key in a "key:\tvalue" file (/proc/<pid>/status).
std::vector<std::string> StatusField(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) != 0) continue;
    std::istringstream words(line.substr(key.size() + 1));
    std::vector<std::string> values;
    for (std::string w; words >> w;) values.push_back(w);
    return values;
  }
  return {};
}

// One line of a colon-separated database (passwd, group) whose field `at` equals value.
std::vector<std::string> DatabaseLine(const fs::path& file, std::size_t at,
                                      const std::string& value) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = line.find(':', start);
      fields.push_back(line.substr(start, colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (fields.size() > at && fields[at] == value) return fields;
  }
  return {};
}

std::string OwnerName(const fs::path& passwd, uid_t uid) {
  const std::vector<std::string> owner = DatabaseLine(passwd, 2, std::to_string(uid));
  return owner.empty() ? "uid " + std::to_string(uid) : owner[0];
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// What a device with no hardware behind it in sysfs is, when that is no serial port of any
// kind; nothing for a pseudo-terminal and whatever else may be one.
std::optional<std::string> NotSerial(const fs::path& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return std::nullopt;
  const mode_t type = info.st_mode & S_IFMT;
  if (type == S_IFREG) return "a regular file";
  if (type == S_IFDIR) return "a directory";
  if (type == S_IFIFO) return "a FIFO";
  if (type == S_IFSOCK) return "a socket";
  if (type == S_IFBLK) return "a block device";
  if (type != S_IFCHR) return "no device";
  const unsigned kind = major(info.st_rdev);
  const unsigned number = minor(info.st_rdev);
  // Linux's fixed device numbers: memory devices (null, zero, random, ...) on 1; on 5, tty,
  // console and ptmx; on 4 below 64, the virtual consoles (the serial ports follow from 64).
  if (kind == 1) return "a memory device (as /dev/null is)";
  if (kind == 5 && number == 0) return "the terminal of whichever program opens it (or none)";
  if (kind == 5 || (kind == 4 && number < 64)) return "a console of the system";
  return std::nullopt;
}

PortCheck Adapter(const fs::path& device, const fs::path& ttyDevice, const std::string& shown) {
  std::error_code ec;
  if (!fs::exists(device, ec))
    return {"adapter", CheckStatus::Problem, shown + " does not exist",
            "plug the adapter in, or name the port palvekctl ports lists"};
  if (!fs::exists(ttyDevice, ec)) {
    if (const std::optional<std::string> what = NotSerial(device))
      return {"adapter", CheckStatus::Problem, shown + " is " + *what + ", not a serial device",
              "name the board's port: palvekctl ports lists them"};
    return {"adapter", CheckStatus::Ok, "no hardware behind it (a pseudo-terminal or a link)", ""};
  }
  const std::string driver = TtyDriver(ttyDevice);
  const std::string driverText = driver.empty() ? "no driver bound" : "driver " + driver;
  const std::optional<UsbAdapter> usb = TtyUsbAdapter(ttyDevice);
  if (!usb) return {"adapter", CheckStatus::Ok, "not USB, " + driverText, ""};
  std::string text = "USB " + usb->vendorId + ":" + usb->productId;
  for (const std::string* v : {&usb->manufacturer, &usb->product})
    if (!v->empty()) text += " " + *v;
  if (!usb->serial.empty()) text += ", serial " + usb->serial;
  return {"adapter", CheckStatus::Ok, text + ", " + driverText, ""};
}

PortCheck Access(const fs::path& device, const SystemView& view) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return {};
  const fs::path passwd = fs::path(view.etcRoot) / "passwd";
  const fs::path groupFile = fs::path(view.etcRoot) / "group";
  const std::vector<std::string> uid =
      StatusField(fs::path(view.procRoot) / "self" / "status", "Uid");
  const std::vector<std::string> gid =
      StatusField(fs::path(view.procRoot) / "self" / "status", "Gid");
  // The groups this login has: the process's own, which a new membership reaches only after
  // logging in again.
  std::vector<std::string> login =
      StatusField(fs::path(view.procRoot) / "self" / "status", "Groups");
  if (!gid.empty()) login.push_back(gid[0]);
  const std::string me = uid.empty() ? std::string() : uid[0];
  const std::vector<std::string> account = DatabaseLine(passwd, 2, me);
  const std::string user = account.empty() ? "uid " + me : account[0];
  const std::string deviceGid = std::to_string(info.st_gid);
  const std::vector<std::string> group = DatabaseLine(groupFile, 2, deviceGid);
  const std::string groupName = group.empty() ? "gid " + deviceGid : group[0];
  const bool member = (account.size() > 3 && account[3] == deviceGid) ||
                      (group.size() > 3 && Contains(Split(group[3], ','), user));
  const bool ownerMay = me == std::to_string(info.st_uid) &&
                        (info.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
  const bool groupMay = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  const bool anyoneMay = (info.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);

  if (me == "0") return {"access", CheckStatus::Ok, "root may open it", ""};
  if (ownerMay || anyoneMay) return {"access", CheckStatus::Ok, user + " may open it", ""};
  if (groupMay && Contains(login, deviceGid))
    return {"access", CheckStatus::Ok,
            "group " + groupName + ", which " + user + " is in and this login has", ""};
  // Root's own group is no group to join for a serial port.
  const bool rootGroup = groupName == "root" || groupName == "gid 0";
  if (groupMay && !rootGroup && member)
    return {"access", CheckStatus::Problem,
            user + " is in group " + groupName + ", but this login started before joining it",
            "log out and in again (or start a shell that has it: newgrp " + groupName + ")"};
  if (groupMay && !rootGroup)
    return {"access", CheckStatus::Problem, user + " is not in group " + groupName,
            "sudo usermod -aG " + groupName + " " + user + ", then log out and in again"};
  // The system names its serial ports' group: dialout on most, uucp on some.
  const std::string serial =
      DatabaseLine(groupFile, 0, "dialout").empty() && !DatabaseLine(groupFile, 0, "uucp").empty()
          ? "uucp"
          : "dialout";
  const std::string give = rootGroup ? "sudo chgrp " + serial + " " + device.string() + " && " : "";
  const std::string target = rootGroup ? serial : groupName;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return {"access", CheckStatus::Problem,
          std::string("the device's mode (") + mode + ", owner " + OwnerName(passwd, info.st_uid) +
              ", group " + groupName + ") lets no group open it",
          give + "sudo chmod g+rw " + device.string() + " for now (a udev rule with GROUP=\"" +
              target + "\", MODE=\"0660\" makes it last), then sudo usermod -aG " + target + " " +
              user + " and log out and in again"};
}

PortCheck Holders(const fs::path& device, const SystemView& view) {
  const std::vector<std::string> holders =
      view.holders ? view.holders(device.string()) : std::vector<std::string>{};
  if (holders.empty()) return {"holders", CheckStatus::Ok, "no other program has it open", ""};
  std::string names;
  std::string fix;
  for (const std::string& holder : holders) {
    names += (names.empty() ? "" : ", ") + holder;
    // "name (pid N)": the name is what comes before the pid.
    const std::string process = holder.substr(0, holder.find(" ("));
    if (const Grabber* g = GrabberNamed(process)) {
      names += " [" + std::string(g->what) + "]";
      if (fix.empty()) fix = g->fix;
    }
  }
  if (fix.empty()) fix = "close " + holders.front() + (holders.size() > 1 ? " and the others" : "");
  return {"holders", CheckStatus::Problem, "open in " + names, fix};
}

// A grabber that runs but holds nothing now still takes the adapter when it is next plugged in.
std::vector<PortCheck> Grabbers(const SystemView& view, const PortCheck& holders) {
  std::vector<PortCheck> checks;
  std::error_code ec;
  std::vector<const Grabber*> running;
  for (fs::directory_iterator it(view.procRoot, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string name;
    std::getline(std::ifstream(it->path() / "comm"), name);
    const Grabber* g = GrabberNamed(name);
    if (g && std::find(running.begin(), running.end(), g) == running.end()) running.push_back(g);
  }
  for (const Grabber* g : running) {
    if (holders.detail.find(g->process) != std::string::npos) continue;  // already a problem
    checks.push_back({"grabbers", CheckStatus::Warning,
                      std::string(g->process) + " (" + g->what +
                          ") runs: it may take the adapter when it is plugged in",
                      g->fix});
  }
  return checks;
}

PortCheck Latency(const fs::path& ttyDevice, const SystemView& view) {
  if (TtyDriver(ttyDevice) != "ftdi_sio") return {};
  bool ruleInstalled = false;
  std::error_code ec;
  for (const std::string& dir : view.udevRuleDirs)
    ruleInstalled = ruleInstalled || fs::exists(fs::path(dir) / kUdevRuleFile, ec);
  const std::string rule = ruleInstalled ? std::string(kUdevRuleFile) + " installed"
                                         : std::string(kUdevRuleFile) + " not installed";
  const std::string timer = ReadSysfsAttribute(ttyDevice / "latency_timer");
  if (timer.empty())
    return {"latency", CheckStatus::Warning, "the latency timer cannot be read; " + rule, ""};
  if (timer == "1" || timer == "0")
    return {"latency", CheckStatus::Ok, "latency timer " + timer + " ms; " + rule, ""};
  // Palvek lowers the timer itself while the port is open, where it may write it.
  return {"latency", CheckStatus::Warning,
          "latency timer " + timer +
              " ms: each reply waits that long unless palvek may lower "
              "it; " +
              rule,
          ruleInstalled
              ? "unplug the adapter and plug it in again, so that the rule applies"
              : "sudo cp packaging/60-palvek.rules /etc/udev/rules.d/ (from palvek's sources), "
                "then: sudo udevadm control --reload && sudo udevadm trigger"};
}

}  // namespace

std::vector<PortCheck> CheckPortSystem(const PortTarget& port, const SystemView& view) {
  const std::string devicePath = PortDevicePath(port);
  std::error_code ec;
  fs::path device = fs::canonical(devicePath, ec);
  if (ec) device = devicePath;
  const fs::path ttyDevice =
      fs::path(view.sysRoot) / "class" / "tty" / device.filename() / "device";
  std::vector<PortCheck> checks{Adapter(device, ttyDevice, port.displayName)};
  if (checks.front().status == CheckStatus::Problem) return checks;
  if (PortCheck access = Access(device, view); !access.name.empty()) checks.push_back(access);
  const PortCheck holders = Holders(device, view);
  checks.push_back(holders);
  for (const PortCheck& check : Grabbers(view, holders)) checks.push_back(check);
  if (PortCheck latency = Latency(ttyDevice, view); !latency.name.empty())
    checks.push_back(latency);
  return checks;
}

}  // namespace palvek
