/*
 * An override from the environment is tried before the system's default folder is worked out.
 */
#include "ports/StateDirectory.h"

namespace palvek {

std::optional<std::string> StateDirectory(const EnvLookup& env) {
  if (const char* own = env("PALVEK_STATE_DIR")) {
    if (*own == '\0') return std::nullopt;
    return std::string(own);
  }
  return DefaultStateDirectory(env);
}

}  // namespace palvek
