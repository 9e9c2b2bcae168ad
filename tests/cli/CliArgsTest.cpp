/*
 * These tests feed command lines to ParseArgs and check the ParsedArgs that comes back. A good
 * line yields options holding the command and its converted values; a bad one yields no options
 * and an error made of a kind and a subject. The JSON request and the language sit beside both, so
 * they can be read whichever way parsing went. Most tests are tables of one-line cases cut into
 * words by Split, and each case is parsed on its own with no shared state.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliArgs.h"

namespace palvek::cli {
namespace {

using Kind = UsageError::Kind;

// Cuts at whitespace only and knows no quoting, so no word can be empty or contain a space. An
// empty line gives an empty list, which is how the NoCommand row is made, while "--port=" stays
// one word.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The subject is the exact text the error must name: an option, a command or the rejected value,
// or "" where there is nothing to name.
struct BadLine {
  const char* line;
  Kind kind;
  const char* subject;
};

// The rows also fix how a dash is read after an option. In "--port --json" the second word is not
// taken as a value, so --port lacks one, yet in "--id -1" the -1 is taken and then fails as out of
// range.
TEST(CliArgsTest, RejectsEveryMalformedLineNamingTheCulprit) {
  const BadLine cases[] = {
      {"", Kind::NoCommand, ""},
      {"--json", Kind::NoCommand, ""},
      {"reed --port /dev/x", Kind::UnknownCommand, "reed"},
      {"read --port /dev/x --bogus", Kind::UnknownOption, "--bogus"},
      {"read --port /dev/x -v", Kind::UnknownOption, "-v"},
      {"read --port", Kind::MissingValue, "--port"},
      {"read --port --json", Kind::MissingValue, "--port"},
      {"read --port=", Kind::MissingValue, "--port"},
      {"read --port /dev/x --json=yes", Kind::UnexpectedValue, "--json"},
      {"read --port /dev/x --port /dev/y", Kind::Repeated, "--port"},
      {"read", Kind::MissingOption, "--port"},
      {"read --port /dev/x --id 3", Kind::NotForCommand, "--id"},
      {"read --port /dev/x --verify", Kind::NotForCommand, "--verify"},
      {"ports --port /dev/x", Kind::NotForCommand, "--port"},
      {"read --port /dev/x extra", Kind::ExtraArgument, "extra"},
      {"read --port COMX", Kind::BadPort, "COMX"},
      {"read --port OFF", Kind::BadPort, "OFF"},
      {"write --port /dev/x --speed 625k", Kind::MissingOption, "--id"},
      {"write --port /dev/x --id 3", Kind::MissingOption, "--speed"},
      {"write --port /dev/x --id 32 --speed 625k", Kind::IdOutOfRange, "32"},
      {"write --port /dev/x --id -1 --speed 625k", Kind::IdOutOfRange, "-1"},
      {"write --port /dev/x --id 99999999999 --speed 625k", Kind::IdOutOfRange, "99999999999"},
      {"assign --port /dev/x --from 40", Kind::IdOutOfRange, "40"},
      {"write --port /dev/x --id 0x3 --speed 625k", Kind::BadId, "0x3"},
      {"write --port /dev/x --id 3.0 --speed 625k", Kind::BadId, "3.0"},
      {"write --port /dev/x --id 3 --speed 9600", Kind::BadSpeed, "9600"},
      {"write --port /dev/x --id 3 --speed 625", Kind::BadSpeed, "625"},
      {"move --port /dev/x", Kind::MissingPosition, ""},
      {"move --port /dev/x 12.5", Kind::BadPosition, "12.5"},
      {"move --port /dev/x 7500x", Kind::BadPosition, "7500x"},
      {"move --port /dev/x 7500 8000", Kind::ExtraArgument, "8000"},
      {"move --port /dev/x --verify 7500", Kind::NotForCommand, "--verify"},
      {"read --port /dev/x --speed 9600", Kind::BadSpeed, "9600"},
      {"read --port /dev/x --probe", Kind::NotForCommand, "--probe"},
      {"doctor --monitor", Kind::NotForCommand, "--monitor"},
      {"forget --probe", Kind::NotForCommand, "--probe"},
      {"read --port /dev/x --lang fr", Kind::BadLanguage, "fr"},
      {"ports --lang", Kind::MissingValue, "--lang"},
      {"ports --lang ja --lang=en", Kind::Repeated, "--lang"},
  };
  for (const auto& c : cases) {
    const ParsedArgs parsed = ParseArgs(Split(c.line));
    // The ASSERTs end the whole test at the first row that breaks them, because the lines below
    // dereference the error.
    ASSERT_FALSE(parsed.options.has_value()) << c.line;
    ASSERT_TRUE(parsed.error.has_value()) << c.line;
    EXPECT_EQ(parsed.error->kind, c.kind) << c.line;
    EXPECT_EQ(parsed.error->subject, c.subject) << c.line;
  }
}

TEST(CliArgsTest, AcceptsGoodLines) {
  // One line covers several spellings: an option before the command, "=" as well as a space before
  // a value, and a lower-case speed suffix.
  auto write = ParseArgs(Split("--json write --id=0031 --port COM03 --speed 1.25m --verify"));
  ASSERT_TRUE(write.options.has_value());
  EXPECT_EQ(write.options->command, Command::Write);
  // The port keeps its leading zero as typed, whereas the ID is read as a decimal number: 0031
  // gives 31, not octal 25.
  EXPECT_EQ(write.options->port, "COM03");
  EXPECT_EQ(write.options->id, 31);
  EXPECT_EQ(write.options->speedIndex, 2);
  EXPECT_TRUE(write.options->json && write.options->verify && !write.options->monitor);

  auto move = ParseArgs(Split("move --port /dev/ttyUSB0 9000 --monitor"));
  ASSERT_TRUE(move.options.has_value());
  EXPECT_FALSE(move.options->id.has_value());  // the servo last found, when the run knows it
  EXPECT_EQ(move.options->position, 9000);
  EXPECT_TRUE(move.options->monitor);

  auto doctor = ParseArgs(Split("doctor --probe --json"));
  ASSERT_TRUE(doctor.options.has_value());
  EXPECT_EQ(doctor.options->command, Command::Doctor);
  // doctor may run without a port, which then stays empty; read without one is a MissingOption
  // error.
  EXPECT_TRUE(doctor.options->probe && doctor.options->port.empty());
  EXPECT_EQ(ParseArgs(Split("forget")).options->command, Command::Forget);

  // --help replaces the command already given on the line.
  EXPECT_EQ(ParseArgs(Split("read --port /dev/x --help")).options->command, Command::Help);
  EXPECT_EQ(ParseArgs(Split("--version")).options->command, Command::Version);
}

// Unlike an ID, a position outside 3500 to 11500 is no error but is moved to the nearer end: 11501
// becomes 11500 and -5 becomes 3500. The twenty-digit rows exceed 64 bits and must still land on
// the end their sign points to.
TEST(CliArgsTest, PositionIsLimitedToTheServoRange) {
  const std::pair<const char*, int> cases[] = {
      {"0", 3500},
      {"-5", 3500},
      {"3500", 3500},
      {"+7500", 7500},
      {"11500", 11500},
      {"11501", 11500},
      {"000009000", 9000},
      {"99999999999999999999", 11500},
      {"-99999999999999999999", 3500},
  };
  for (const auto& [text, expected] : cases) {
    // The words are passed as a list, so the text under test arrives as one argument exactly as
    // written.
    auto parsed = ParseArgs({"move", "--port", "/dev/x", text});
    ASSERT_TRUE(parsed.options.has_value()) << text;
    EXPECT_EQ(parsed.options->position, expected) << text;
  }
  // After "--" a value that looks like an option is still the position.
  auto parsed = ParseArgs({"move", "--port", "/dev/x", "--", "-7"});
  ASSERT_TRUE(parsed.options.has_value());
  EXPECT_EQ(parsed.options->position, 3500);
}

TEST(CliArgsTest, JsonIsNotedEvenOnAUsageError) {
  // The bad option comes after --json here, and the flag must survive although no options are
  // returned.
  EXPECT_TRUE(ParseArgs(Split("read --json --bogus")).jsonRequested);
  EXPECT_FALSE(ParseArgs(Split("read --bogus")).jsonRequested);
}

// --lang is taken by every command and noted even past an error, which it words.
TEST(CliArgsTest, LanguageIsNotedWhereverItStands) {
  const struct {
    const char* line;
    // Empty when no language may be noted: "xx" is not a known one, and after "--" the word --lang
    // is a plain argument.
    std::optional<Language> language;
    bool good;
  } cases[] = {
      {"doctor --lang ja", Language::Japanese, true},
      {"--lang=en read --port /dev/x", Language::English, true},
      {"move --port /dev/x --lang ja 7500", Language::Japanese, true},
      {"reed --lang ja", Language::Japanese, false},
      {"read --port /dev/x --lang xx", std::nullopt, false},
      {"read --port /dev/x -- --lang ja", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const ParsedArgs parsed = ParseArgs(Split(c.line));
    // Read from the result itself rather than from its options, which the failing rows do not
    // have.
    EXPECT_EQ(parsed.language, c.language) << c.line;
    EXPECT_EQ(parsed.options.has_value(), c.good) << c.line;
  }
}

}  // namespace
}  // namespace palvek::cli
