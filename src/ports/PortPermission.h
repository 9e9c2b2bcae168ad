// Whether this user may open serial ports, and what would let them. On Linux a port belongs to
// a group (dialout on most systems, uucp on some) that a user must join, and a user outside it
// finds each port refused, or none listed, since the list leaves out legacy ports that cannot be
// probed; a device that gives its group no access needs a rule of the system first. Windows has
// no such rule: there the answers are always "permitted". One implementation per system, chosen
// by the build.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ports/SerialPorts.h"

namespace palvek {

// What would let this user open a device that refuses them, as the device's mode, owner and
// group tell it.
struct AccessAdvice {
  enum class Kind {
    Unknown,     // the device could not be looked at: the usual groups of serial ports
    JoinGroup,   // its group may read and write it, and this user is not in that group
    LogInAgain,  // the user is in that group, but this login began before joining it
    Restricted,  // its mode gives no group read and write access (root:root 0600, say)
  };
  Kind kind = Kind::Unknown;
  std::string group;  // the device's group, by name (or "gid N"); "" for Unknown
  std::string owner;  // the device's owner, by name (or "uid N"); "" for Unknown
  std::string mode;   // its permission bits in octal, "0600"; "" for Unknown
  // The group this system gives its serial ports: dialout, or uucp where only that exists.
  std::string serialGroup = "dialout";

  bool operator==(const AccessAdvice&) const = default;
};

// What would let this user open a device that refused them (the open itself said so), by the
// same rule as doctor's access check; Unknown when the device cannot be looked at.
AccessAdvice DeniedAccessAdvice(const std::string& devicePath);

// Nothing when this user may open the device, or it is absent, or that cannot be told; else
// what would let them.
std::optional<AccessAdvice> PortPermissionDenied(const std::string& devicePath);

// Nothing unless this user may open none of the system's serial devices for lack of
// permission (at least one is denied and none is permitted); else the advice for one that is
// denied. listed: what ListSystemPorts gave.
std::optional<AccessAdvice> SerialPortsDenied(const std::vector<SerialPort>& listed);

}  // namespace palvek
