// Command-line handling of palvek-sim, kept apart from main() so that it can be tested.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/SimHost.h"

namespace palvek::sim {

struct SimCommandLine {
  SimOptions options;
  bool verbose = false;
  bool help = false;
};

inline constexpr const char* kSimUsage =
    "usage: palvek-sim [--rate R] [--id N] [--speed 115.2k|625k|1.25M] [--absent]\n"
    "                  [--link PATH] [--realistic] [--verbose]\n";

// Parses the arguments after the program name; on a bad one, returns nothing and says why.
std::optional<SimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args,
                                                  std::string& error);

// One log entry as --verbose prints it: "> 0A 00 20 ... 2C  @115200" (">" from the program,
// "<" to it), with " discarded" after bytes that formed no frame.
std::string FormatLogEntry(const LogEntry& entry);

}  // namespace palvek::sim
