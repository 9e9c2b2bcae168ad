// palvekctl forget: clears what is remembered of one adapter (--port) or of all of them, so that
// the next run searches in the plain order again.
#pragma once

#include "cli/CliArgs.h"
#include "cli/Console.h"
#include "cli/Messages.h"
#include "cli/Output.h"

namespace palvek::cli {

// Returns the exit status. Nothing is printed on success but the JSON object when asked for.
int RunForget(const CliOptions& options, Language language, Console& console, Output& out);

}  // namespace palvek::cli
