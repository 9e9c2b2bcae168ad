/*
 * Builds a view with default roots whose holder lookup keeps only FindPortHolders' holders.
 */
#include "ports/PortChecks.h"

#include "serial/PortHolders.h"

namespace palvek {

SystemView RunningSystem() {
  SystemView view;
  view.holders = [](const std::string& devicePath) { return FindPortHolders(devicePath).holders; };
  return view;
}

}  // namespace palvek
