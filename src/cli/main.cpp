// palvekctl: the servo set-up operations from the command line, for scripts and for machines
// without a desktop.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "cli/StandardStreams.h"
#include "cli/StopClearsLine.h"
#include "text/Language.h"

int main(int argc, char** argv) {
  palvek::cli::PrepareStandardStreams();
  palvek::cli::CliEnvironment env;
  env.errIsTerminal = ::isatty(STDERR_FILENO) != 0;
  env.outIsTerminal = ::isatty(STDOUT_FILENO) != 0;
  const char* noColour = std::getenv("NO_COLOR");
  env.colour = noColour == nullptr || *noColour == '\0';
  if (env.errIsTerminal) palvek::cli::ClearLineOnStop();
  // --lang, which RunCli takes, decides over this.
  env.language = palvek::ChooseLanguage(std::nullopt);
  env.encoding = palvek::cli::UserLocaleEncoding();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return palvek::cli::RunCli(args, env);
}
