/*
 * Places the state folder under LOCALAPPDATA, giving nullopt when that is unset or empty.
 */
#include "ports/StateDirectory.h"

namespace palvek {

std::optional<std::string> DefaultStateDirectory(const EnvLookup& env) {
  const char* local = env("LOCALAPPDATA");
  if (!local || *local == '\0') return std::nullopt;
  return std::string(local) + "\\Palvek";
}

}  // namespace palvek
