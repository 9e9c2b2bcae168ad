// What the system itself says about a serial port, as a checklist for a user whose port or
// board does not answer: the adapter and its driver, whether this user may open it, other
// programs that hold or grab it, and the USB latency timer. Each check is one line; a problem
// carries the one step that fixes it. One implementation per system: Windows has none of these
// but the port's presence.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ports/SerialPorts.h"
#include "text/Language.h"

namespace palvek {

// Info: what was found, neither good nor bad in itself (a rate the board did not answer at, while
// it answered at another).
enum class CheckStatus { Ok, Warning, Problem, Info };

struct PortCheck {
  std::string name;  // "adapter", "access", "holders", "grabbers", "latency", ...: for scripts
  CheckStatus status = CheckStatus::Ok;
  std::string detail;  // what was found, in a few words
  std::string fix;     // the command or step that fixes it; "" when there is nothing to do
};

// Where the checks look. The defaults are the system's own; tests point them at trees of
// their own.
struct SystemView {
  std::string sysRoot = "/sys";    // class/tty and the devices behind
  std::string procRoot = "/proc";  // self/status, and <pid>/comm of every process
  std::string etcRoot = "/etc";    // passwd, group
  std::vector<std::string> udevRuleDirs = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                           "/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                           "/usr/local/lib/udev/rules.d"};
  // "name (pid N)" for every other program that has the device open.
  std::function<std::vector<std::string>(const std::string& devicePath)> holders;
};

// The name of the rule file that sets the latency timer, as packaged.
inline constexpr char kUdevRuleFile[] = "60-palvek.rules";

// The checks that need no opening of the port, in the order they are best read in; their
// details and fixes in language (the names are the same in every language).
std::vector<PortCheck> CheckPortSystem(const PortTarget& port, const SystemView& view,
                                       Language language = Language::English);

// The adapter behind the port, as the checks name it ("USB 0403:6001 ..., driver ftdi_sio");
// "" when the port is not there.
std::string AdapterDescription(const PortTarget& port, const SystemView& view, Language language);

// The view of the running system: its own roots and FindPortHolders.
SystemView RunningSystem();

}  // namespace palvek
