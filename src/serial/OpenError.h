// Why a port would not open, as the backend's opener learned it from the system. The opener is
// the one place that asks; the component passes the answer on in ECommError, and the front ends
// word it for the user, so nothing opens a port a second time to find out why.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "serial/CommDevice.h"

namespace palvek {

enum class OpenErrorKind {
  None,         // the device opened
  Absent,       // no such device, or nothing behind its name any more
  LinkLoop,     // the path is a loop of symbolic links
  Busy,         // another program has it; holders names them when they could be found
  Denied,       // this user may not open it
  NotSerial,    // it opened, but it is no serial port
  OwnTerminal,  // the terminal this process runs in
  Other,        // anything else: osError says what
};

// A lock file that names a live process which, as far as this user can see its open files,
// does not have the port open: most likely left behind by a program that ended, its number
// since given to another process. It is left in place; whoever wrote it may still come back.
struct StaleLock {
  std::string path;   // the lock file, control characters escaped
  std::string owner;  // "name (pid N)" of the process it names
  bool operator==(const StaleLock&) const = default;
};

struct OpenError {
  OpenErrorKind kind = OpenErrorKind::None;
  // errno on POSIX, GetLastError() on Windows; 0 when the refusal is our own (a holder found,
  // the own terminal) or the system gave no code.
  int osError = 0;
  std::vector<std::string> holders;  // "name (pid N)", for Busy
  std::vector<StaleLock> staleLocks = {};  // for Busy: the port is locked, by nobody who uses it
};

// What an opener hands back: the device, or, when it is null, why there is none.
struct OpenedDevice {
  std::unique_ptr<CommDevice> device;
  OpenError error;
};

}  // namespace palvek
