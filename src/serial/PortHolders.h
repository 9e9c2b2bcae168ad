// Other programs that use a serial port, so that it can be refused before it is taken and the
// user told what to close. A terminal program or a `cat` on the device takes no advisory lock,
// yet it takes the board's replies away. One implementation per system, chosen by the build.
#pragma once

#include <string>
#include <vector>

namespace palvek {

// "name (pid N)" for every other process that has the device open, and for every live process
// that a UUCP lock file names for it; this process never counts. Empty when there are none, or
// where the system does not tell (Windows). Whatever cannot be read is passed over.
std::vector<std::string> FindPortHolders(const std::string& devicePath);

}  // namespace palvek
