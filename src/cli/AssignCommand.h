// palvekctl assign on a port that is open: sets up the operations, the person's prompt and the
// output, runs the loop with stop requests held, and prints the summary.
#pragma once

#include "cli/CliArgs.h"
#include "cli/Console.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "serial/CommX.h"
#include "serial/UiThread.h"
#include "servo/RememberedAdapter.h"

namespace palvek::cli {

// Returns the exit status. remembered: the adapter's hints, read first and kept at the end.
int RunAssign(TCommX& comm, UiThread& ui, const CliOptions& options, const Messages& messages,
              Console& console, Output& out, RememberedAdapter& remembered);

}  // namespace palvek::cli
