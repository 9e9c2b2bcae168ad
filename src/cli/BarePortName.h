// A port named the way `ls /dev` shows it ("ttyUSB0") is meant as the device, not as a file in
// the folder palvekctl runs in. One implementation per system: Windows names its ports COMn, and
// a bare name there means what it says.
#pragma once

#include <optional>
#include <string>

namespace palvek::cli {

// The device path a bare name stands for, when no file of that name exists here; nothing for a
// path, a COMn name, or a name that is there.
std::optional<std::string> DeviceForBareName(const std::string& name);

}  // namespace palvek::cli
