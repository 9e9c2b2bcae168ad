#include "ports/PortChecks.h"

namespace palvek {

// Windows grants every user every port and names no holder: what applies there is whether the
// system lists the port at all. Opening it alone, and its rates, are checked through the port.
std::vector<PortCheck> CheckPortSystem(const PortTarget& port, const SystemView&) {
  const std::string& name = port.displayName;
  if (const auto ports = ListSystemPorts()) {
    for (const SerialPort& listed : *ports) {
      if (listed.name != name) continue;
      return {{"adapter", CheckStatus::Ok,
               listed.description.empty() ? name + " is listed" : listed.description, ""}};
    }
  }
  return {{"adapter", CheckStatus::Problem, name + " is not among the system's ports",
           "plug the adapter in, or name the port palvekctl ports lists"}};
}

}  // namespace palvek
