#include "ports/PortChecks.h"

namespace palvek {

// Windows grants every user every port and names no holder: what applies there is whether the
// system lists the port at all. Opening it alone, and its rates, are checked through the port.
std::string AdapterDescription(const PortTarget& port, const SystemView&, Language) {
  if (const auto ports = ListSystemPorts()) {
    for (const SerialPort& listed : *ports)
      if (listed.name == port.displayName) return listed.description;
  }
  return "";
}

std::vector<PortCheck> CheckPortSystem(const PortTarget& port, const SystemView&,
                                       Language language) {
  const bool ja = language == Language::Japanese;
  const std::string& name = port.displayName;
  if (const auto ports = ListSystemPorts()) {
    for (const SerialPort& listed : *ports) {
      if (listed.name != name) continue;
      return {{"adapter", CheckStatus::Ok,
               listed.description.empty() ? name + (ja ? " は一覧にあります" : " is listed")
                                          : listed.description,
               ""}};
    }
  }
  return {{"adapter", CheckStatus::Problem,
           name + (ja ? " はシステムのポート一覧にありません" : " is not among the system's ports"),
           ja ? "アダプタをつなぐか、palvekctl ports の一覧にあるポートを指定してください"
              : "plug the adapter in, or name the port palvekctl ports lists"}};
}

}  // namespace palvek
