// What palvekctl tells scripts of a failure: the JSON "reason" key and the exit status. The core
// says what failed; these are palvekctl's names and numbers for it, kept the same in every
// language.
#pragma once

#include "ports/OpenFailure.h"
#include "servo/Failures.h"

namespace palvek::cli {

// The reason of a read, a write or a move that failed: "no_servo", "line_error", ...
const char* ReasonKey(Failure failure);
// The reason of a port that would not open: "port_absent", "port_busy", ...
const char* ReasonKey(OpenFailureKind kind);

// kExitPortError when the port failed under the operation, else kExitFailed: the board or the
// servo did not answer as needed.
int ExitStatusOf(Failure failure);

}  // namespace palvek::cli
