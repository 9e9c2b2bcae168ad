// The desktop program's command line: what to open at start, and the two options that print and
// exit. Options of one dash (Qt's own, and -M) are left to Qt and ignored here. What it prints
// comes before the application and its translation exist, so its texts stand side by side in
// both languages here, as the core's do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/Language.h"

namespace palvek {

struct ProgramArgs {
  // What is wrong with the command line.
  enum class Problem { None, LangTwice, LangValue, PortMissing, PortTwice, UnknownOption };

  bool help = false;
  bool version = false;
  bool checkFonts = false;  // --check-fonts: whether the faces found draw the Japanese texts
  bool demo = false;
  std::string port;                  // --port PATH: the device opened at start ("" for none)
  std::optional<Language> language;  // --lang ja|en, when given
  Problem problem = Problem::None;
  std::string unknownOption;  // for UnknownOption: the option as given
};

// args: the arguments after the program's name.
ProgramArgs ParseProgramArgs(const std::vector<std::string>& args);

// What is wrong with the command line, in language; "" when nothing is.
std::string ProblemText(const ProgramArgs& args, Language language);

// The usage text --help prints, ending in a line break.
std::string ProgramUsage(Language language);

}  // namespace palvek
