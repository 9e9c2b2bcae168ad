#include "cli/AssignCommand.h"

#include "cli/AssignKeys.h"
#include "cli/AssignLoop.h"
#include "cli/AssignProgress.h"
#include "cli/AssignPrompt.h"
#include "cli/AssignReport.h"
#include "cli/CliSinks.h"
#include "cli/InterruptDeferral.h"
#include "servo/ServoOperations.h"

namespace palvek::cli {

int RunAssign(TCommX& comm, UiThread& ui, const CliOptions& options, const Messages& messages,
              Console& console, Output& out, RememberedAdapter& remembered) {
  CliMonitor monitor(nullptr);
  AssignProgress progress(console, messages.language());
  CliHost host(messages.language());
  ServoOperations ops(comm, ui, monitor, progress, host);
  remembered.Recall(ops);
  // One deferral for the whole run: a request between servos ends the run at the next look,
  // one during a write once the write and its check have ended.
  // On a terminal the notice takes the place of the request line it arrives over.
  const std::string clear = console.Terminal() ? "\r\x1b[K" : "";
  InterruptDeferral deferral(console.Encoded(clear + messages.AssignStopping()), {},
                             console.Encoded(clear + messages.AssignStoppingAfterWrite()));
  AssignKeys keys;
  AssignPrompt prompt(console, messages, keys, deferral);
  AssignReport report(out, console, messages, options.json);
  AssignLoop loop(ops, host, progress, messages, prompt, report);

  const AssignSettings settings{*options.from, *options.to, options.speedIndex};
  const AssignOutcome outcome = loop.Run(settings);
  remembered.Keep(ops, OperationResult{});
  if (outcome.stoppedAfterWrite) console.Line("palvekctl: " + messages.StoppedAfterWrite());
  report.Summary(settings, outcome);
  return outcome.status;
}

}  // namespace palvek::cli
