// palvekctl from its arguments to its exit status: parses, runs the command on the core's own
// sequences, prints the outcome as text or JSON.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/LocaleText.h"
#include "cli/Messages.h"

namespace palvek::cli {

enum ExitStatus : int {
  kExitOk = 0,
  kExitFailed = 1,         // the board or the servo did not answer as needed
  kExitUsage = 2,          // the command line is wrong
  kExitPortError = 3,      // the port cannot be opened or refused its settings
  kExitOutputLost = 4,     // done, but what it printed could not be written to stdout
  kExitInterrupted = 130,  // stopped on request (Ctrl-C), once a write under way had ended
};

struct CliEnvironment {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool errIsTerminal = false;  // draw a progress line on err
  bool outIsTerminal = false;  // doctor's report may be coloured
  // Whether problems and warnings may be coloured on a terminal: NO_COLOR is unset or empty.
  bool colour = false;
  // The messages' language before --lang, which decides over it: PALVEK_LANG's, else the user's.
  Language language = Language::English;
  // The locale's encoding, where the texts for people must be converted to it; Japanese gives
  // way to English where it has no room for Japanese, whatever chose it.
  LocaleEncoding encoding = {};
};

// args: the arguments after the program name.
int RunCli(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace palvek::cli
