#include "serial/PortHolders.h"

namespace palvek {

// Windows does not say who holds a port; opening it exclusively is the whole check there.
PortHolders FindPortHolders(const std::string& /*devicePath*/) {
  return {};
}

}  // namespace palvek
