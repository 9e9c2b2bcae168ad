#include "ports/PortChecks.h"

#include "serial/PortHolders.h"

namespace palvek {

SystemView RunningSystem() {
  SystemView view;
  view.holders = FindPortHolders;
  return view;
}

}  // namespace palvek
