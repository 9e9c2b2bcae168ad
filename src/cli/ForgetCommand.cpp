#include "cli/ForgetCommand.h"

#include "cli/CliRun.h"
#include "cli/Json.h"
#include "ports/AdapterKey.h"
#include "ports/PortMemory.h"

namespace palvek::cli {

int RunForget(const CliOptions& options, Language language, Console& console, std::FILE* out) {
  PortMemory memory = PortMemory::ForUser();
  // The port need not be there: an adapter that is unplugged is still forgotten by its name.
  const std::string key =
      options.port.empty() ? std::string() : AdapterKey(*PortTargetForItem(options.port));
  const bool forgotten = memory.Forget(key);
  if (forgotten) {
    if (options.json) std::fputs("{\"ok\":true}\n", out);
    return kExitOk;
  }
  const std::string message =
      language == Language::Japanese
          ? "記憶したポートの情報を消せませんでした (" + memory.FilePath() + ")"
          : "could not clear what is remembered in " + memory.FilePath();
  console.Line("palvekctl: " + message);
  if (options.json) {
    std::fputs((JsonObject()
                    .Add("ok", false)
                    .Add("error", message)
                    .Add("reason", "state_unwritable")
                    .Text() +
                "\n")
                   .c_str(),
               out);
  }
  return kExitFailed;
}

}  // namespace palvek::cli
