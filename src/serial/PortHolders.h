// Other programs that use a serial port, so that it can be refused before it is taken and the
// user told what to close. A terminal program or a `cat` on the device takes no advisory lock,
// yet it takes the board's replies away. One implementation per system, chosen by the build.
#pragma once

#include <string>
#include <vector>

#include "serial/OpenError.h"

namespace palvek {

struct PortHolders {
  // "name (pid N)" for every other process that has the device open, and "name (pid N, lock
  // file F)" for every live process that a UUCP lock file names for it whose open files cannot
  // be seen; names and paths with their control characters escaped.
  std::vector<std::string> holders;
  // Lock files naming a live process that is seen not to have the device open.
  std::vector<StaleLock> staleLocks;

  bool Empty() const { return holders.empty() && staleLocks.empty(); }
};

// This process never counts. Empty where the system does not tell (Windows). Whatever cannot be
// read is passed over.
PortHolders FindPortHolders(const std::string& devicePath);

}  // namespace palvek
