#include "cli/ForgetCommand.h"

#include "cli/CliRun.h"
#include "cli/Json.h"
#include "ports/AdapterKey.h"
#include "ports/PortMemory.h"
#include "serial/ControlEscapes.h"
#include "text/CliTexts.h"

namespace palvek::cli {

namespace {

int Failed(const std::string& message, const char* reason, Console& console, bool json,
           Output& out) {
  console.Problem("palvekctl: " + message);
  if (json) {
    out.Write(JsonObject().Add("ok", false).Add("error", message).Add("reason", reason).Text() +
              "\n");
  }
  return kExitFailed;
}

}  // namespace

int RunForget(const CliOptions& options, Language language, Console& console, Output& out) {
  PortMemory memory = PortMemory::ForUser();
  PortMemory::Forgot forgot = PortMemory::Forgot::Something;
  if (options.port.empty()) {
    if (!memory.ForgetAll()) forgot = PortMemory::Forgot::Unwritable;
  } else {
    // The port need not be there: an adapter unplugged, or a link whose board has gone, is
    // forgotten by the name it was opened by, since its key can no longer be worked out.
    const PortTarget target = *PortTargetForItem(options.port);
    forgot = memory.Forget(AdapterKeysNamedBy(target), AdapterName(target));
  }
  if (forgot == PortMemory::Forgot::Nothing) {
    const std::string port = EscapeControls(options.port);
    return Failed(Text(CliText::NothingRemembered, language, {port}), "not_remembered", console,
                  options.json, out);
  }
  if (forgot == PortMemory::Forgot::Unwritable) {
    return Failed(Text(CliText::StateUnwritable, language, {memory.FilePath()}), "state_unwritable",
                  console, options.json, out);
  }
  if (options.json) {
    out.Write(JsonObject().Add("ok", true).Text() + "\n");
  } else if (options.port.empty()) {
    out.Write(Text(CliText::ForgotAll, language) + "\n");
  } else {
    const std::string port = EscapeControls(options.port);
    out.Write(Text(CliText::ForgotPort, language, {port}) + "\n");
  }
  return kExitOk;
}

}  // namespace palvek::cli
