// The one rule for "may this user open the device, and if not, what would let them", which
// doctor's access line and every front end's "not permitted" message follow: the device's mode,
// owner and group against this process's ids and groups as /proc/self/status gives them (a
// login's groups, which a new membership reaches only after logging in again) and the user and
// group databases in /etc. Its roots come from a SystemView, so tests run it on trees of their
// own.
#pragma once

#include <optional>
#include <string>

#include "ports/PortChecks.h"
#include "ports/linux/SysfsPermission.h"

namespace palvek {

struct DeviceAccessFacts {
  DeviceOwnership ownership;  // mode, owner, group, membership on record, the serial group
  std::string user;           // this process's user, by name (or "uid N")
  bool root = false;          // it runs as root
  bool ownerOrAnyoneMay = false;
  bool groupMay = false;       // the device's group may read and write it
  bool loginHasGroup = false;  // this login has the device's group
  bool rootGroup = false;      // the device's group is root's, which no one should join
};

// Nothing when the device cannot be looked at.
std::optional<DeviceAccessFacts> AccessFactsOf(const std::string& devicePath,
                                               const SystemView& view);

// What would let this user open a device that refused them; Unknown when it cannot be looked at.
AccessAdvice AccessAdviceFor(const std::string& devicePath, const SystemView& view);

}  // namespace palvek
