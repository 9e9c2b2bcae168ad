// Whether a path names the terminal this process is controlled by. Taken as a port, it would
// be set raw under the user's own shell, and its input would be split between the two.
#pragma once

#include <string>

namespace palvek::os_linux {

bool IsControllingTerminal(const std::string& devicePath);

}  // namespace palvek::os_linux
