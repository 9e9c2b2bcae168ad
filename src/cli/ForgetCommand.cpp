#include "cli/ForgetCommand.h"

#include "cli/CliRun.h"
#include "cli/Json.h"
#include "ports/AdapterKey.h"
#include "ports/PortMemory.h"
#include "serial/ControlEscapes.h"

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
  const bool ja = language == Language::Japanese;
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
    return Failed(
        ja ? port + " について覚えている情報はありません" : "nothing is remembered of " + port,
        "not_remembered", console, options.json, out);
  }
  if (forgot == PortMemory::Forgot::Unwritable) {
    return Failed(ja ? "記憶したポートの情報を消せませんでした (" + memory.FilePath() + ")"
                     : "could not clear what is remembered in " + memory.FilePath(),
                  "state_unwritable", console, options.json, out);
  }
  if (options.json) {
    out.Write(JsonObject().Add("ok", true).Text() + "\n");
  } else if (options.port.empty()) {
    out.Write(ja ? std::string("すべてのアダプタについて覚えていた情報を消しました\n")
                 : std::string("forgot what was remembered of every adapter\n"));
  } else {
    const std::string port = EscapeControls(options.port);
    out.Write(ja ? port + " について覚えていた情報 (ボード速度、サーボの速度とID) を消しました\n"
                 : "forgot what was remembered of " + port +
                       " (the board's rate, the servo's speed and ID)\n");
  }
  return kExitOk;
}

}  // namespace palvek::cli
