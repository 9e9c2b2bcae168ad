// Command-line handling of palvek-sim, and the commands it takes on its standard input while it
// runs, kept apart from main() so that they can be tested.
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
    "                  [--link PATH] [--realistic] [--vary-undocumented[=SEED]] [--verbose]\n"
    "                  [--rate-tolerance PERCENT] [--acknowledge-every-send]\n"
    "  --vary-undocumented[=SEED]  conformance mode: every reply byte the board's and the\n"
    "                  servo's documentation leave open takes a new value each reply, drawn from\n"
    "                  SEED (0-4294967295; a random one when left out, printed at the start)\n"
    "  --acknowledge-every-send  with --vary-undocumented: the board acknowledges every send to\n"
    "                  the servo, whether or not a servo answered it\n"
    "  --rate-tolerance PERCENT  the board also understands a line set up to PERCENT (0-50)\n"
    "                  off its rate, as a real UART does; 0, exact, unless given\n";

inline constexpr const char* kSimCommandHelp =
    "commands on standard input, one a line, while it runs:\n"
    "  servo N S    a new servo takes the present one's place: ID N (0-31), speed S\n"
    "  servo none   the servo is taken away\n"
    "  servo        prints the servo's ID and speed\n";

// A command from standard input.
struct SimCommand {
  enum class Kind { Nothing, NewServo, NoServo, ShowServo };
  Kind kind = Kind::Nothing;  // Nothing: a blank line
  int id = 0;
  int speedIndex = 0;
};

// Parses the arguments after the program name; on a bad one, returns nothing and says why.
std::optional<SimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args,
                                                  std::string& error);

// One line of standard input (without its line break); on a bad one, returns nothing and says
// why.
std::optional<SimCommand> ParseSimCommand(const std::string& line, std::string& error);

// Carries the command out and returns the line to answer with: the servo as it now is.
std::string RunSimCommand(SimHost& host, const SimCommand& command);

// "servo: ID 7 at 625k", or "servo: none".
std::string DescribeServo(const ServoState& servo);

// One log entry as --verbose prints it: "> 0A 00 20 ... 2C  @115200" (">" from the program,
// "<" to it), with " discarded" after bytes that formed no frame.
std::string FormatLogEntry(const LogEntry& entry);

}  // namespace palvek::sim
