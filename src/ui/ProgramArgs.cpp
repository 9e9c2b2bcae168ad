#include "ui/ProgramArgs.h"

namespace palvek {

namespace {
const std::string kPortOption = "--port";
const std::string kLangOption = "--lang";

// The value of an option that takes one, as "--name VALUE" or "--name=VALUE"; "" when missing.
// Moves i past a separate value.
std::string OptionValue(const std::vector<std::string>& args, std::size_t& i,
                        const std::string& name) {
  if (args[i] != name) return args[i].substr(name.size() + 1);
  return i + 1 < args.size() ? args[++i] : std::string();
}

bool IsOption(const std::string& arg, const std::string& name) {
  return arg == name || arg.rfind(name + "=", 0) == 0;
}
}  // namespace

ProgramArgs ParseProgramArgs(const std::vector<std::string>& args) {
  ProgramArgs parsed;
  for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--check-fonts") {
      parsed.checkFonts = true;
    } else if (arg == "--demo") {
      parsed.demo = true;
    } else if (IsOption(arg, kLangOption)) {
      const std::string value = OptionValue(args, i, kLangOption);
      if (parsed.language) {
        parsed.error = "option --lang is given more than once";
      } else if (!(parsed.language = LanguageNamed(value))) {
        parsed.error = "option --lang takes ja or en";
      }
    } else if (IsOption(arg, kPortOption)) {
      const std::string value = OptionValue(args, i, kPortOption);
      if (value.empty()) {
        parsed.error = "option --port needs a device path (or COMn)";
      } else if (!parsed.port.empty()) {
        parsed.error = "option --port is given more than once";
      } else {
        parsed.port = value;
      }
    } else if (arg.rfind("--", 0) == 0) {
      parsed.error = "unknown option '" + arg + "'";
    }
  }
  return parsed;
}

std::string ProgramUsage() {
  return "usage: palvek [--demo] [--port PATH] [--lang ja|en] [-M]\n"
         "       palvek --help | --version | --check-fonts\n"
         "  --demo       run a simulated board with a servo inside the program and open its port\n"
         "  --port PATH  open this serial port at start (a device path such as /dev/ttyUSB0,\n"
         "               a palvek-sim --link path, or COMn); it is added to the port list\n"
         "  --lang ja|en the windows' language (default: PALVEK_LANG, else the user's own:\n"
         "               Japanese for Japanese, English for any other)\n"
         "  -M           accepted as the first argument; the monitor button is always shown\n"
         "  --check-fonts  print the faces the windows use for their Japanese texts, and fail\n"
         "               if one lacks a character of them\n";
}

}  // namespace palvek
