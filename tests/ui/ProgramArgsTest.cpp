// The desktop program's command line, and --help and --version as the built program answers
// them: printed, with no window and no display needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/ProcessRunner.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ProgramArgs.h"

namespace palvek::test {
namespace {

// Parsing does not stop at a problem: "--lang=" followed by "--demo" reports LangValue and still
// sets demo. A repeated --port keeps the first value, so "a" stays and PortTwice is reported.
TEST(ProgramArgs, TakesTheDemoThePortAndThePrintingOptions) {
  using Problem = ProgramArgs::Problem;
  struct Case {
    std::vector<std::string> args;
    bool demo;
    std::string port;
    bool help;
    bool version;
    Problem problem;
  };
  // Both spellings of a value, "--port X" and "--port=X", must give the same port. Qt's own
  // options pass without a problem and leave the fields compared here alone.
  const Case cases[] = {
      {{}, false, "", false, false, Problem::None},
      {{"--demo"}, true, "", false, false, Problem::None},
      {{"-M", "--port", "/tmp/palvek-board"},
       false,
       "/tmp/palvek-board",
       false,
       false,
       Problem::None},
      {{"--port=/dev/ttyUSB0", "--demo"}, true, "/dev/ttyUSB0", false, false, Problem::None},
      {{"--help"}, false, "", true, false, Problem::None},
      {{"-platform", "offscreen", "--version"}, false, "", false, true, Problem::None},  // Qt's
      {{"--port"}, false, "", false, false, Problem::PortMissing},
      {{"--port", "a", "--port", "b"}, false, "a", false, false, Problem::PortTwice},
      {{"--prot", "a"}, false, "", false, false, Problem::UnknownOption},
      {{"--lang", "de"}, false, "", false, false, Problem::LangValue},
      {{"--lang"}, false, "", false, false, Problem::LangValue},
      {{"--lang=", "--demo"}, true, "", false, false, Problem::LangValue},
      {{"--lang=ja", "--lang", "en"}, false, "", false, false, Problem::LangTwice},
  };
  // The language and the font check are tested apart from the table, whose rows have no column for
  // them. No --lang leaves the language unset rather than at a default, so the caller can go on to
  // the environment.
  EXPECT_TRUE(ParseProgramArgs({"--check-fonts"}).checkFonts);
  EXPECT_EQ(ParseProgramArgs({"--lang", "en", "--demo"}).language, Language::English);
  EXPECT_EQ(ParseProgramArgs({"--lang=ja"}).language, Language::Japanese);
  EXPECT_EQ(ParseProgramArgs({"--demo"}).language, std::nullopt);
  EXPECT_EQ(ParseProgramArgs({"--prot", "--lang", "ja"}).language, Language::Japanese)
      << "a problem is told in the language asked for after it";
  for (const Case& c : cases) {
    const ProgramArgs parsed = ParseProgramArgs(c.args);
    // The first argument labels a failing row; front() must not be called on the empty list.
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(parsed.demo, c.demo) << what;
    EXPECT_EQ(parsed.port, c.port) << what;
    EXPECT_EQ(parsed.help, c.help) << what;
    EXPECT_EQ(parsed.version, c.version) << what;
    EXPECT_EQ(parsed.problem, c.problem) << what;
    // Said in either language, the other one's words never show.
    EXPECT_EQ(ProblemText(parsed, Language::English).empty(), c.problem == Problem::None) << what;
    EXPECT_FALSE(HasJapanese(QString::fromStdString(ProblemText(parsed, Language::English))));
    EXPECT_EQ(ProblemText(parsed, Language::Japanese).empty(), c.problem == Problem::None) << what;
  }
  // The text quotes the option as it was typed.
  EXPECT_EQ(ProblemText(ParseProgramArgs({"--prot"}), Language::English),
            "unknown option '--prot'");
}

// Runs the built program itself, so exit status, output stream and language choice are checked
// together.
TEST(ProgramArgs, HelpAndVersionPrintAndExitWithoutADisplay) {
  ProcessOptions noDisplay;
  // The xcb platform cannot start without a display, so a run that created the application object
  // before printing would fail instead of returning 0.
  noDisplay.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
  // --help and a usage error speak the language chosen, as the windows would: --lang, then
  // PALVEK_LANG, then the user's locale.
  struct Session {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> args;
    Language language;
  };
  // The rows climb the order of precedence: the first two leave the choice to the locale, the
  // third lets PALVEK_LANG=en beat a Japanese locale, and the fourth lets --lang ja beat both.
  // Every row sets PALVEK_LANG, so that the language this suite itself runs in does not decide.
  const Session sessions[] = {
      {{{"PALVEK_LANG", ""}, {"LC_ALL", "ja_JP.UTF-8"}}, {}, Language::Japanese},
      {{{"PALVEK_LANG", ""}, {"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, {}, Language::English},
      {{{"PALVEK_LANG", "en"}, {"LC_ALL", "ja_JP.UTF-8"}}, {}, Language::English},
      {{{"PALVEK_LANG", "en"}, {"LC_ALL", "ja_JP.UTF-8"}}, {"--lang", "ja"}, Language::Japanese},
  };
  for (const Session& l : sessions) {
    ProcessOptions options = noDisplay;
    // Added to the display settings, not in place of them, so every session still runs without a
    // display.
    options.env.insert(options.env.end(), l.env.begin(), l.env.end());
    std::vector<std::string> help{PALVEK_PATH, "--help"};
    // The language option comes after --help, so the program has to read the whole line before it
    // prints.
    help.insert(help.end(), l.args.begin(), l.args.end());
    const ProcessResult printed = RunProcess(help, options);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, ProgramUsage(l.language));
    std::vector<std::string> wrong{PALVEK_PATH, "--prot"};
    // Here too --lang follows the mistake, and the error must still be told in that language.
    wrong.insert(wrong.end(), l.args.begin(), l.args.end());
    const ProcessResult bad = RunProcess(wrong, options);
    // A usage error exits with 2 and writes to the error stream, the problem first and then the
    // same usage text that --help prints to standard output.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "palvek: " + ProblemText(ParseProgramArgs({"--prot"}), l.language) + "\n" +
                           ProgramUsage(l.language));
  }
  // The comparisons above take their expected text from ProgramUsage too, so they would pass even
  // if it ignored its language; these two checks rule that out.
  EXPECT_TRUE(HasJapanese(QString::fromStdString(ProgramUsage(Language::Japanese))));
  EXPECT_FALSE(HasJapanese(QString::fromStdString(ProgramUsage(Language::English))));
  const ProcessResult version = RunProcess({PALVEK_PATH, "--version"}, noDisplay);
  EXPECT_EQ(version.status, 0) << version.err;
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // version number open.
  EXPECT_EQ(version.out.rfind("palvek ", 0), 0u) << version.out;
  // The package's check: the faces found here draw every Japanese text of the windows.
  ProcessOptions offscreen;
  // Unlike the printing options, this check is given a platform that can start without a display.
  offscreen.env = {{"QT_QPA_PLATFORM", "offscreen"}};
  const ProcessResult fonts = RunProcess({PALVEK_PATH, "--check-fonts"}, offscreen);
  EXPECT_EQ(fonts.status, 0) << fonts.out << fonts.err;
  EXPECT_EQ(fonts.out.rfind("main window: ", 0), 0u) << fonts.out;
}

}  // namespace
}  // namespace palvek::test
