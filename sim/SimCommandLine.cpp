#include "sim/SimCommandLine.h"

#include <charconv>

#include "sim/ServoModel.h"

namespace palvek::sim {
namespace {

constexpr const char* kSpeedNames[kSpeedCount] = {"115.2k", "625k", "1.25M"};

bool ToInt(const std::string& text, long low, long high, int& out) {
  long value = 0;
  const auto end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

std::optional<SimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args,
                                                  std::string& error) {
  SimCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takesValue = arg == "--rate" || arg == "--id" || arg == "--speed" || arg == "--link";
    if (takesValue && i + 1 >= args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    if (arg == "--rate") {
      if (!ToInt(args[++i], 1, 100'000'000, line.options.boardRate)) {
        error = "--rate wants a line rate in bit/s, not \"" + args[i] + "\"";
        return std::nullopt;
      }
    } else if (arg == "--id") {
      if (!ToInt(args[++i], 0, 31, line.options.servoId)) {
        error = "--id wants a servo ID from 0 to 31, not \"" + args[i] + "\"";
        return std::nullopt;
      }
    } else if (arg == "--speed") {
      const std::string& name = args[++i];
      int found = -1;
      for (int s = 0; s < kSpeedCount; ++s)
        if (name == kSpeedNames[s]) found = s;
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
    } else if (arg == "--realistic") {
      line.options.realistic = true;
    } else if (arg == "--verbose") {
      line.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else {
      error = "unknown argument \"" + arg + "\"";
      return std::nullopt;
    }
  }
  return line;
}

std::string FormatLogEntry(const LogEntry& entry) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(1, entry.fromHost ? '>' : '<');
  for (std::uint8_t b : entry.frame) {
    text += ' ';
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  text += "  @" + std::to_string(entry.lineRate);
  if (entry.discarded) text += " discarded";
  return text;
}

}  // namespace palvek::sim
