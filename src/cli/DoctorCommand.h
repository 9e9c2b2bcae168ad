// palvekctl doctor: a checklist for each serial port, or the one given, of what most often keeps
// a port or a board from answering: the adapter and its driver, this user's access, programs that
// hold or grab the port, the latency timer, opening it alone, and each line rate set and read
// back. With --probe also the board probe at each rate and the servo search, which write nothing
// to the servo. One line per check; a problem is followed by the step that fixes it.
#pragma once

#include <optional>

#include "cli/CliArgs.h"
#include "cli/Console.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "ports/PortChecks.h"
#include "serial/CommX.h"

namespace palvek::cli {

// A rate the port refused: a problem on the port the user named, else only the sign that it is
// no board's port (a built-in port of an ordinary PC), which leaves the exit status alone. What
// the driver did instead is told where the component learned it.
PortCheck RateRefused(int rate, bool named, Language language,
                      const std::optional<RefusedRate>& refusal = std::nullopt);

// Returns kExitOk when no check found a problem, kExitFailed otherwise.
// colour: the report's problem and warning marks may be coloured (stdout is a terminal).
int RunDoctor(const CliOptions& options, const Messages& messages, Console& console, Output& out,
              bool colour = false);

}  // namespace palvek::cli
