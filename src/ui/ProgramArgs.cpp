#include "ui/ProgramArgs.h"

namespace palvek {

namespace {
const std::string kPortOption = "--port";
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
    } else if (arg == kPortOption || arg.rfind(kPortOption + "=", 0) == 0) {
      std::string value;
      if (arg == kPortOption) {
        if (i + 1 < args.size()) value = args[++i];
      } else {
        value = arg.substr(kPortOption.size() + 1);
      }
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
  return "usage: palvek [--demo] [--port PATH] [-M]\n"
         "       palvek --help | --version | --check-fonts\n"
         "  --demo       run a simulated board with a servo inside the program and open its port\n"
         "  --port PATH  open this serial port at start (a device path such as /dev/ttyUSB0,\n"
         "               a palvek-sim --link path, or COMn); it is added to the port list\n"
         "  -M           accepted as the first argument; the monitor button is always shown\n"
         "  --check-fonts  print the faces the windows use for their Japanese texts, and fail\n"
         "               if one lacks a character of them\n";
}

}  // namespace palvek
