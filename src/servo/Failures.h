// Why an operation palvekctl ran did not succeed, told from its result: the stage it stood at
// and the records of its exchanges. These rules live here only; palvekctl's texts, JSON reasons
// and exit statuses all start from what they return.
#pragma once

#include "cli/Messages.h"
#include "servo/ServoOperations.h"

namespace palvek::cli {

// A read or a write that failed with no serial error and its port still there.
Failure ReadOrWriteFailure(const OperationResult& result);

// A move that was not done: move is what MovePosition returned.
Failure MoveFailure(const OperationResult& move);

}  // namespace palvek::cli
