// The Linux half of AdapterKey.h, parameterised by its roots so tests can run it on a tree of
// their own.
#pragma once

#include <string>
#include <vector>

namespace palvek {

// sysRoot holds class/tty; byIdDir is the folder of by-id links (normally /dev/serial/by-id).
std::string AdapterKeyUnder(const std::string& sysRoot, const std::string& byIdDir,
                            const std::string& devicePath);

// The link in byIdDir that leads to devicePath's device, as a path; "" when none does.
std::string ByIdLinkUnder(const std::string& byIdDir, const std::string& devicePath);

// AdapterKeysNamedBy with the same roots.
std::vector<std::string> AdapterKeysNamedByUnder(const std::string& sysRoot,
                                                 const std::string& byIdDir,
                                                 const std::string& devicePath);

}  // namespace palvek
