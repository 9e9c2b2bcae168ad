#include "serial/linux/ControllingTerminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace palvek::os_linux {

bool IsControllingTerminal(const std::string& devicePath) {
  // The kernel names the controlling terminal in /proc/self/stat: the device number after the
  // state, parent, process group and session, which follow the name in parentheses (a name
  // that may itself hold spaces and parentheses, hence the last one).
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  const auto nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return false;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string state;
  long parent = 0, group = 0, session = 0;
  unsigned long terminal = 0;
  if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0) return false;

  struct stat st {};
  if (::stat(devicePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  if (IsTerminalAlias(devicePath)) return true;
  // Both use the same split of major and minor numbers.
  const dev_t own = static_cast<dev_t>(terminal);
  return major(st.st_rdev) == major(own) && minor(st.st_rdev) == minor(own);
}

bool IsTerminalAlias(const std::string& devicePath) {
  struct stat st {};
  return ::stat(devicePath.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 5 &&
         minor(st.st_rdev) == 0;
}

}  // namespace palvek::os_linux
