#include "cli/StopClearsLine.h"

namespace palvek::cli {

void ClearLineOnStop() {}

}  // namespace palvek::cli
