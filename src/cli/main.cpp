// palvekctl: the servo set-up operations from the command line, for scripts and for machines
// without a desktop.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "cli/StandardStreams.h"

int main(int argc, char** argv) {
  palvek::cli::PrepareStandardStreams();
  palvek::cli::CliEnvironment env;
  env.errIsTerminal = ::isatty(STDERR_FILENO) != 0;
  env.language = palvek::cli::LanguageFromEnvironment(
      [](const char* name) -> const char* { return std::getenv(name); });
  const std::vector<std::string> args(argv + 1, argv + argc);
  return palvek::cli::RunCli(args, env);
}
