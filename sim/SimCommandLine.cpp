/*
 * Turns the simulator's start-up arguments and the lines typed while it runs into plain
 * structures, and turns servo state and log entries back into text. Parsing touches no host: it
 * fills a result or, on bad input, returns nothing and leaves a message in the caller's string.
 * Only carrying out a parsed command reaches the running host, whose servo state is then read back
 * for the answer. Start-up options, typed commands and printed descriptions share one table of
 * speed names, so all agree on what a speed index means.
 */
#include "sim/SimCommandLine.h"

#include <charconv>
#include <random>
#include <sstream>
#include <string_view>

#include "sim/ServoModel.h"

namespace palvek::sim {
namespace {

// The position is the speed index, so the order must match kBusRates and the other speed tables:
// index 1 is 625k here and 625000 there.
constexpr const char* kSpeedNames[kSpeedCount] = {"115.2k", "625k", "1.25M"};

// The whole text must be one decimal number: "12x" stops before the end, and " 12" or "+12" does
// not start as a number. A value too large for long fails through ec. On failure `out` keeps its
// old value, so a default survives.
bool ToInt(const std::string& text, long low, long high, int& out) {
  long value = 0;
  const auto end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// A percentage from 0 to 50; beyond that a UART no longer finds the bits.
bool ToPercent(const std::string& text, double& out) {
  double value = 0;
  const auto end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Written as a negated range test so that NaN, which from_chars can parse, fails too; value < 0
  // || value > 50 would let it through.
  if (text.empty() || ec != std::errc() || ptr != end || !(value >= 0 && value <= 50)) return false;
  out = value;
  return true;
}

constexpr std::string_view kVaryFlag = "--vary-undocumented";

// Parsing straight into 32 unsigned bits sets the range: "-1" and "4294967296" both fail. Unlike
// ToInt, this can leave a partial value in `out` on failure ("12x" leaves 12), so use it only on
// true.
bool ToSeed(std::string_view text, std::uint32_t& out) {
  const auto end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// The speed index of a speed's name, or -1.
int SpeedByName(const std::string& name) {
  for (int s = 0; s < kSpeedCount; ++s)
    if (name == kSpeedNames[s]) return s;
  return -1;
}

}  // namespace

std::optional<SimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args,
                                                  std::string& error) {
  SimCommandLine line;
  // A repeated option overwrites the earlier one, so the last wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takesValue = arg == "--rate" || arg == "--id" || arg == "--speed" ||
                            arg == "--link" || arg == "--rate-tolerance";
    // Checked once here, so that every args[++i] below stays in bounds. The next argument is taken
    // as the value whatever it looks like: "--link --absent" names a path.
    if (takesValue && i + 1 >= args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    if (arg == "--rate") {
      if (!ToInt(args[++i], 1, 100'000'000, line.options.boardRate)) {
        // The index has already moved on, so args[i] is now the rejected value, not the option.
        error = "--rate wants a line rate in bit/s, not \"" + args[i] + "\"";
        return std::nullopt;
      }
    } else if (arg == "--rate-tolerance") {
      if (!ToPercent(args[++i], line.options.rateTolerancePercent)) {
        error = "--rate-tolerance wants a percentage from 0 to 50, not \"" + args[i] + "\"";
        return std::nullopt;
      }
    } else if (arg == "--id") {
      if (!ToInt(args[++i], 0, 31, line.options.servoId)) {
        error = "--id wants a servo ID from 0 to 31, not \"" + args[i] + "\"";
        return std::nullopt;
      }
    } else if (arg == "--speed") {
      const std::string& name = args[++i];
      const int found = SpeedByName(name);
      if (found < 0) {
        error = "--speed wants 115.2k, 625k or 1.25M, not \"" + name + "\"";
        return std::nullopt;
      }
      line.options.servoSpeedIndex = found;
    } else if (arg == "--link") {
      line.options.linkPath = args[++i];
      if (line.options.linkPath.empty()) {
        error = "--link wants a path";
        return std::nullopt;
      }
    } else if (arg == "--absent") {
      line.options.servoPresent = false;
    } else if (arg == kVaryFlag) {
      // A seed of its own for every run that names none; it is printed, so it can be replayed.
      line.options.varyUndocumentedSeed = std::random_device{}();
    } else if (arg.rfind(std::string(kVaryFlag) + "=", 0) == 0) {
      std::uint32_t seed = 0;
      // The text after the equals sign must be a seed: an empty one is an error, not a request for
      // a random seed.
      if (!ToSeed(std::string_view(arg).substr(kVaryFlag.size() + 1), seed)) {
        error = std::string(kVaryFlag) + " wants a seed from 0 to 4294967295, not \"" +
                arg.substr(kVaryFlag.size() + 1) + "\"";
        return std::nullopt;
      }
      line.options.varyUndocumentedSeed = seed;
    } else if (arg == "--acknowledge-every-send") {
      line.options.acknowledgeEverySend = true;
    } else if (arg == "--realistic") {
      line.options.realistic = true;
    } else if (arg == "--verbose") {
      line.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      // Only noted: parsing goes on, so a bad argument beside it still fails.
      line.help = true;
    } else {
      error = "unknown argument \"" + arg + "\"";
      return std::nullopt;
    }
  }
  // Checked after the loop so that the two options may come in either order. The test is whether a
  // seed is present, so seed 0 counts.
  if (line.options.acknowledgeEverySend && !line.options.varyUndocumentedSeed) {
    error =
        "--acknowledge-every-send belongs to the conformance mode: give --vary-undocumented too";
    return std::nullopt;
  }
  return line;
}

std::optional<SimCommand> ParseSimCommand(const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  SimCommand command;
  if (words.empty()) return command;
  // Splitting on whitespace makes extra blanks harmless; a fourth word is refused rather than
  // ignored.
  if (words[0] != "servo" || words.size() > 3) {
    error = "unknown command \"" + line + "\"; the commands are:\n" + kSimCommandHelp;
    return std::nullopt;
  }
  if (words.size() == 1) {
    command.kind = SimCommand::Kind::ShowServo;
  } else if (words.size() == 2 && words[1] == "none") {
    command.kind = SimCommand::Kind::NoServo;
  } else if (words.size() == 2) {
    error = "servo wants an ID and a speed (servo 7 625k), or none";
    return std::nullopt;
  } else {
    command.kind = SimCommand::Kind::NewServo;
    if (!ToInt(words[1], 0, 31, command.id)) {
      error = "servo wants an ID from 0 to 31, not \"" + words[1] + "\"";
      return std::nullopt;
    }
    command.speedIndex = SpeedByName(words[2]);
    if (command.speedIndex < 0) {
      error = "servo wants the speed 115.2k, 625k or 1.25M, not \"" + words[2] + "\"";
      return std::nullopt;
    }
  }
  return command;
}

std::string RunSimCommand(SimHost& host, const SimCommand& command) {
  switch (command.kind) {
    case SimCommand::Kind::NewServo: {
      // A servo from the box, but for its ID and speed: its own ROM image and centre position.
      ServoState servo;
      servo.id = command.id;
      servo.speedIndex = command.speedIndex;
      // Built from the same index as speedIndex, so that the ROM's speed field and the speed the
      // servo listens at agree.
      servo.rom = DefaultRom(command.speedIndex);
      host.SetServo(servo);
      break;
    }
    case SimCommand::Kind::NoServo: {
      // Servo() hands out a copy, so the removal takes effect only through SetServo; ID, speed and
      // ROM image stay in the state.
      ServoState servo = host.Servo();
      servo.present = false;
      host.SetServo(servo);
      break;
    }
    case SimCommand::Kind::ShowServo:
    case SimCommand::Kind::Nothing:
      break;
  }
  return DescribeServo(host.Servo());
}

std::string DescribeServo(const ServoState& servo) {
  if (!servo.present) return "servo: none";
  // SetServo stores any state it is given, so the index is checked before it reaches the name
  // table.
  const bool known = servo.speedIndex >= 0 && servo.speedIndex < kSpeedCount;
  return "servo: ID " + std::to_string(servo.id) + " at " +
         (known ? kSpeedNames[servo.speedIndex] : "an unknown speed");
}

std::string FormatLogEntry(const LogEntry& entry) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(1, entry.fromHost ? '>' : '<');
  for (std::uint8_t b : entry.frame) {
    text += ' ';
    // High nibble first: 0x2C gives '2', then 'C'.
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  text += "  @" + std::to_string(entry.lineRate);
  if (entry.discarded) text += " discarded";
  return text;
}

}  // namespace palvek::sim
