// palvekctl's command line: our own small parser so that every malformed argument is rejected
// with a message naming it, and nothing is reordered or guessed behind the user's back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/Language.h"

namespace palvek::cli {

enum class Command { Ports, Read, Write, Move, Assign, Forget, Doctor, Help, Version };

struct CliOptions {
  Command command = Command::Help;
  std::string port;
  std::optional<int> id;  // move: unset means the ID last found through the adapter, else 0
  std::optional<int> speedIndex;
  std::optional<int> position;  // already limited to the servo's range
  std::optional<int> from;      // assign: the first ID to give
  std::optional<int> to;        // assign: the last ID to give (the highest ID when not given)
  bool json = false;
  bool monitor = false;
  bool verify = false;
  bool probe = false;  // doctor: ask the board and the servo too
};

// What is wrong with the command line, in parts the caller words in the user's language.
struct UsageError {
  enum class Kind {
    NoCommand,
    UnknownCommand,   // subject: the word
    UnknownOption,    // subject: the option
    MissingValue,     // subject: the option
    UnexpectedValue,  // subject: the option ("--json=1")
    Repeated,         // subject: the option
    NotForCommand,    // subject: the option
    MissingOption,    // subject: the option
    MissingPosition,
    ExtraArgument,  // subject: the argument
    BadId,          // subject: the value, which is no whole number
    IdOutOfRange,   // subject: the value, a whole number outside 0 to 31
    BadSpeed,       // subject: the value
    BadPosition,    // subject: the value
    BadPort,        // subject: the value
    BadRange,       // subject: "N-M", when --from is above --to
    BadLanguage,    // subject: the value of --lang
  };
  Kind kind;
  std::string subject;
};

struct ParsedArgs {
  std::optional<CliOptions> options;  // set when the line is good
  std::optional<UsageError> error;    // set otherwise
  bool jsonRequested = false;         // --json appeared, so even a usage error answers in JSON
  // What --lang chose, wherever it stands, so that even a usage error speaks the language asked
  // for; nullopt when it is not given (or names no language, which is then the usage error).
  std::optional<Language> language;
};

// args: the arguments after the program name.
ParsedArgs ParseArgs(const std::vector<std::string>& args);

}  // namespace palvek::cli
