#include "ports/PortChecks.h"

#include <algorithm>

#include "ports/SerialPorts.h"

namespace palvek {

// Windows grants every user every port and names no holder: what applies there is whether the
// system lists the port at all. Opening it alone, and its rates, are checked through the port.
std::vector<PortCheck> CheckPortSystem(const std::string& devicePath, const SystemView&) {
  const auto ports = ListSystemPorts();
  const auto target = PortTargetForItem(devicePath);
  const std::string name = target ? target->displayName : devicePath;
  const auto listed = ports ? std::find_if(ports->begin(), ports->end(),
                                           [&name](const SerialPort& p) { return p.name == name; })
                            : std::vector<SerialPort>::const_iterator{};
  if (!ports || listed == ports->end())
    return {{"adapter", CheckStatus::Problem, name + " is not among the system's ports",
             "plug the adapter in, or name the port palvekctl ports lists"}};
  return {
      {"adapter", CheckStatus::Ok, listed->description.empty() ? name : listed->description, ""}};
}

}  // namespace palvek
