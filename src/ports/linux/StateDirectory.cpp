#include "ports/StateDirectory.h"

namespace palvek {

std::optional<std::string> DefaultStateDirectory(const EnvLookup& env) {
  // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules ask.
  const char* xdg = env("XDG_STATE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/palvek";
  const char* home = env("HOME");
  if (!home || *home == '\0') return std::nullopt;
  return std::string(home) + "/.local/state/palvek";
}

}  // namespace palvek
