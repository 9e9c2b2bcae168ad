/*
 * Turns the argument list into CliOptions, or into one UsageError for the first fault met.
 * ParseArgs looks up --json and the language before parsing, so both are known even when parsing
 * fails. Run then walks the arguments once, parting positionals from options and storing values.
 * Finish comes last, because which options fit or are missing depends on the command. Each refusal
 * goes through Fail, whose false ends the parse at once.
 */
#include "cli/CliArgs.h"

#include <algorithm>
#include <cstddef>

#include "ports/SerialPorts.h"
#include "servo/ServoCommands.h"
#include "servo/SpeedTable.h"

namespace palvek::cli {

namespace {

// Empty text is not a number, so the callers that strip a sign first also refuse a lone "+" or
// "-".
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number, with an optional sign: an ID can be told "not a number" apart from "out of
// range" only once the text is known to be a number at all.
bool IsWholeNumber(const std::string& text) {
  const std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  return AllDigits(text.substr(start));
}

std::optional<int> ParseId(const std::string& text) {
  if (!AllDigits(text)) return std::nullopt;
  // Leading zeros are dropped before the length is judged, so "007" is 7. For "000" the search
  // finds nothing, min turns npos into the size, and the empty rest is read as 0.
  const std::size_t firstNonZero = std::min(text.find_first_not_of('0'), text.size());
  const std::string significant = text.substr(firstNonZero);
  // At most two digits reach stoi, so it cannot overflow.
  if (significant.size() > 2) return std::nullopt;
  const int id = significant.empty() ? 0 : std::stoi(significant);
  if (id > servo::kMaxId) return std::nullopt;
  return id;
}

// A whole number with an optional sign, limited to the servo's range the way the GUI's scroll bar
// limits it; a number too long for any integer is simply far outside the range.
std::optional<int> ParsePosition(const std::string& text) {
  std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  const std::string digits = text.substr(start);
  if (!AllDigits(digits)) return std::nullopt;
  // text[0] exists here: AllDigits has already refused an empty text.
  const bool negative = text[0] == '-';
  const std::size_t firstNonZero = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string significant = digits.substr(firstNonZero);
  // Six digits fit an int, so stoi cannot throw. A longer number goes straight to the limit on the
  // side of its sign.
  if (significant.size() > 6) return negative ? servo::kMinPosition : servo::kMaxPosition;
  const int magnitude = significant.empty() ? 0 : std::stoi(significant);
  return std::clamp(negative ? -magnitude : magnitude, servo::kMinPosition, servo::kMaxPosition);
}

// Lets a negative position such as "-300" pass as a positional instead of an unknown option,
// without a "--" before it.
bool LooksLikeNumber(const std::string& s) {
  return s.size() > 1 && (s[0] == '-' || s[0] == '+') && AllDigits(s.substr(1));
}

std::optional<Command> CommandByName(const std::string& word) {
  if (word == "ports") return Command::Ports;
  if (word == "read") return Command::Read;
  if (word == "write") return Command::Write;
  if (word == "move") return Command::Move;
  if (word == "assign") return Command::Assign;
  if (word == "forget") return Command::Forget;
  if (word == "doctor") return Command::Doctor;
  return std::nullopt;
}

struct Parser {
  // A reference, not a copy: the caller's vector must outlive the parser.
  const std::vector<std::string>& args;
  ParsedArgs result;
  CliOptions o;
  std::vector<std::string> positionals;
  std::vector<std::string> seen;  // options given, to refuse repeats and misplaced ones

  // Returns false so that a caller can record the error and stop in one statement.
  bool Fail(UsageError::Kind kind, const std::string& subject = {}) {
    result.error = UsageError{kind, subject};
    return false;
  }

  bool Seen(const std::string& name) const {
    return std::find(seen.begin(), seen.end(), name) != seen.end();
  }

  bool Run() {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || LooksLikeNumber(arg)) {
        positionals.push_back(arg);
        continue;
      }
      if (arg == "--") {
        optionsEnded = true;
        continue;
      }
      const std::size_t eq = arg.find('=');
      // "--id=5" gives the name "--id" and the value "5". Without "=", eq is npos and substr takes
      // the whole argument.
      const std::string name = arg.substr(0, eq);
      std::optional<std::string> inlineValue;
      if (eq != std::string::npos) inlineValue = arg.substr(eq + 1);

      const bool isFlag = name == "--json" || name == "--monitor" || name == "--verify" ||
                          name == "--help" || name == "-h" || name == "--version" ||
                          name == "--probe";
      const bool takesValue = name == "--port" || name == "--id" || name == "--speed" ||
                              name == "--from" || name == "--to" || name == "--lang";
      if (!isFlag && !takesValue) return Fail(UsageError::Kind::UnknownOption, name);
      // Checked before the value is stored, so a repeat is refused and does not overwrite the
      // first value.
      if (Seen(name)) return Fail(UsageError::Kind::Repeated, name);
      seen.push_back(name);
      if (isFlag) {
        if (inlineValue) return Fail(UsageError::Kind::UnexpectedValue, name);
        continue;
      }
      std::string value;
      if (inlineValue) {
        value = *inlineValue;
      } else {
        // A value that is itself an option means the value was forgotten.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
          // Only a leading "--" counts as an option here. "--id -1" therefore reaches ParseId and
          // is reported as out of range, not as a missing value.
          return Fail(UsageError::Kind::MissingValue, name);
        }
        // Moves i past the value, so the loop does not take it for a positional.
        value = args[++i];
      }
      // Catches "--port=" and an empty argument after the option alike.
      if (value.empty()) return Fail(UsageError::Kind::MissingValue, name);
      if (!TakeValue(name, value)) return false;
    }
    return Finish();
  }

  bool TakeValue(const std::string& name, const std::string& value) {
    if (name == "--lang") {
      // Only checked here; LanguageAsked has already put the choice in the result.
      if (!LanguageNamed(value)) return Fail(UsageError::Kind::BadLanguage, value);
    } else if (name == "--port") {
      o.port = value;
      if (!PortTargetForItem(value)) return Fail(UsageError::Kind::BadPort, value);
    } else if (name == "--id" || name == "--from" || name == "--to") {
      std::optional<int>& id = name == "--id" ? o.id : name == "--from" ? o.from : o.to;
      id = ParseId(value);
      if (!id) {
        // "32" and "-1" are whole numbers and so out of range; "abc" is a bad ID.
        return Fail(IsWholeNumber(value) ? UsageError::Kind::IdOutOfRange : UsageError::Kind::BadId,
                    value);
      }
    } else {
      o.speedIndex = SpeedIndexByName(value);
      if (!o.speedIndex) return Fail(UsageError::Kind::BadSpeed, value);
    }
    return true;
  }

  bool Finish() {
    o.json = Seen("--json");
    o.monitor = Seen("--monitor");
    o.verify = Seen("--verify");
    o.probe = Seen("--probe");
    // Help and version need no command and skip the checks below, but faults Run met in the
    // options have already been refused. Help wins when both are given.
    if (Seen("--help") || Seen("-h")) {
      o.command = Command::Help;
      return true;
    }
    if (Seen("--version")) {
      o.command = Command::Version;
      return true;
    }
    if (positionals.empty()) return Fail(UsageError::Kind::NoCommand);
    auto command = CommandByName(positionals[0]);
    if (!command) return Fail(UsageError::Kind::UnknownCommand, positionals[0]);
    o.command = *command;

    std::vector<std::string> allowed{"--json", "--monitor"};
    std::vector<std::string> required;
    // Counts the command word itself, so 1 means no further argument.
    std::size_t positionalCount = 1;
    switch (o.command) {
      case Command::Ports:
        break;
      case Command::Read:
        required = {"--port"};
        allowed.push_back("--speed");  // the speed to try first
        break;
      case Command::Write:
        required = {"--port", "--id", "--speed"};
        allowed.push_back("--verify");
        break;
      case Command::Move:
        required = {"--port"};
        allowed.push_back("--id");
        allowed.push_back("--speed");
        positionalCount = 2;
        break;
      case Command::Assign:
        required = {"--port", "--from"};
        allowed.insert(allowed.end(), {"--to", "--speed"});
        std::erase(allowed, "--monitor");  // a read every moment while waiting would drown it
        break;
      case Command::Forget:
        allowed = {"--json", "--port"};  // without --port: every adapter
        break;
      case Command::Doctor:
        allowed = {"--json", "--port", "--probe"};  // without --port: every port
        break;
      default:
        break;
    }
    // Required options are allowed as well, so a case lists them only once.
    allowed.insert(allowed.end(), required.begin(), required.end());
    allowed.push_back("--lang");  // every command speaks
    // Misplaced options are reported before missing ones: "move --verify" without a port names
    // --verify, not --port.
    for (const auto& name : seen) {
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        return Fail(UsageError::Kind::NotForCommand, name);
      }
    }
    for (const auto& name : required) {
      if (!Seen(name)) return Fail(UsageError::Kind::MissingOption, name);
    }
    if (positionals.size() > positionalCount) {
      // The index is that of the first argument too many: "move 5 6" names "6".
      return Fail(UsageError::Kind::ExtraArgument, positionals[positionalCount]);
    }
    if (o.command == Command::Move) {
      if (positionals.size() < 2) return Fail(UsageError::Kind::MissingPosition);
      o.position = ParsePosition(positionals[1]);
      if (!o.position) return Fail(UsageError::Kind::BadPosition, positionals[1]);
    }
    if (o.command == Command::Assign) {
      if (!o.to) o.to = servo::kMaxId;
      // --from is set, being required above. ParseId keeps it within kMaxId, so this can fail only
      // when --to was given; equal ends are a range of one ID.
      if (*o.from > *o.to) {
        return Fail(UsageError::Kind::BadRange,
                    std::to_string(*o.from) + "-" + std::to_string(*o.to));
      }
    }
    return true;
  }
};

}  // namespace

std::optional<Language> LanguageAsked(const std::vector<std::string>& args) {
  // Stops at "--", as Run does for options. A value that names no language is passed over here,
  // and TakeValue reports it.
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    std::optional<Language> named;
    if (args[i] == "--lang" && i + 1 < args.size()) named = LanguageNamed(args[i + 1]);
    if (args[i].rfind("--lang=", 0) == 0) named = LanguageNamed(args[i].substr(7));
    if (named) return named;
  }
  return std::nullopt;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args) {
  Parser parser{args, {}, {}, {}, {}};
  parser.result.jsonRequested = std::find(args.begin(), args.end(), "--json") != args.end();
  parser.result.language = LanguageAsked(args);
  // Options are handed over only on success, so a result never holds both options and an error.
  if (parser.Run()) parser.result.options = parser.o;
  return parser.result;
}

}  // namespace palvek::cli
