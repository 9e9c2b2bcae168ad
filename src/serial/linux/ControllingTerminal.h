// Whether a path names the terminal this process is controlled by. Taken as a port, it would
// be set raw under the user's own shell, and its input would be split between the two.
#pragma once

#include <string>

namespace palvek::os_linux {

bool IsControllingTerminal(const std::string& devicePath);

// Whether a path names /dev/tty, which opens the controlling terminal of whichever process opens
// it: never a port of its own, and nothing at all for a process without one.
bool IsTerminalAlias(const std::string& devicePath);

}  // namespace palvek::os_linux
