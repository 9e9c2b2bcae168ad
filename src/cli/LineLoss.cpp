#include "cli/LineLoss.h"

namespace palvek::cli {

bool DeviceGone(TCommX& comm) {
  // A read of nothing returns at once: with nothing, or failing when the device cannot be read
  // at all.
  char none = 0;
  return comm.IsOpen() && comm.Read(&none, 0) < 0;
}

}  // namespace palvek::cli
