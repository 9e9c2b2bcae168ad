// The desktop program's command line: what to open at start, and the two options that print and
// exit. Options of one dash (Qt's own, and -M) are left to Qt and ignored here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "servo/Language.h"

namespace palvek {

struct ProgramArgs {
  bool help = false;
  bool version = false;
  bool checkFonts = false;  // --check-fonts: whether the faces found draw the Japanese texts
  bool demo = false;
  std::string port;                  // --port PATH: the device opened at start ("" for none)
  std::optional<Language> language;  // --lang ja|en, when given
  std::string error;  // what is wrong with the command line, in English; "" when nothing
};

// args: the arguments after the program's name.
ProgramArgs ParseProgramArgs(const std::vector<std::string>& args);

// The usage text --help prints, ending in a line break.
std::string ProgramUsage();

}  // namespace palvek
