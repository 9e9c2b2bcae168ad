// The desktop program's command line, and --help and --version as the built program answers
// them: printed, with no window and no display needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/ProcessRunner.h"
#include "ui/ProgramArgs.h"

namespace palvek::test {
namespace {

TEST(ProgramArgs, TakesTheDemoThePortAndThePrintingOptions) {
  struct Case {
    std::vector<std::string> args;
    bool demo;
    std::string port;
    bool help;
    bool version;
    std::string error;
  };
  const Case cases[] = {
      {{}, false, "", false, false, ""},
      {{"--demo"}, true, "", false, false, ""},
      {{"-M", "--port", "/tmp/palvek-board"}, false, "/tmp/palvek-board", false, false, ""},
      {{"--port=/dev/ttyUSB0", "--demo"}, true, "/dev/ttyUSB0", false, false, ""},
      {{"--help"}, false, "", true, false, ""},
      {{"-platform", "offscreen", "--version"}, false, "", false, true, ""},  // Qt's own pass
      {{"--port"}, false, "", false, false, "option --port needs a device path (or COMn)"},
      {{"--port", "a", "--port", "b"},
       false,
       "a",
       false,
       false,
       "option --port is given more than once"},
      {{"--prot", "a"}, false, "", false, false, "unknown option '--prot'"},
  };
  EXPECT_TRUE(ParseProgramArgs({"--check-fonts"}).checkFonts);
  EXPECT_EQ(ParseProgramArgs({"--lang", "en", "--demo"}).language, Language::English);
  EXPECT_EQ(ParseProgramArgs({"--lang=ja"}).language, Language::Japanese);
  EXPECT_EQ(ParseProgramArgs({"--demo"}).language, std::nullopt);
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--lang", "de"}, {"--lang"}, {"--lang=", "--demo"}}) {
    EXPECT_EQ(ParseProgramArgs(bad).error, "option --lang takes ja or en") << bad.size();
  }
  EXPECT_EQ(ParseProgramArgs({"--lang=ja", "--lang", "en"}).error,
            "option --lang is given more than once");
  for (const Case& c : cases) {
    const ProgramArgs parsed = ParseProgramArgs(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(parsed.demo, c.demo) << what;
    EXPECT_EQ(parsed.port, c.port) << what;
    EXPECT_EQ(parsed.help, c.help) << what;
    EXPECT_EQ(parsed.version, c.version) << what;
    EXPECT_EQ(parsed.error, c.error) << what;
  }
}

TEST(ProgramArgs, HelpAndVersionPrintAndExitWithoutADisplay) {
  ProcessOptions noDisplay;
  noDisplay.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
  const ProcessResult help = RunProcess({PALVEK_PATH, "--help"}, noDisplay);
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out, ProgramUsage());
  const ProcessResult version = RunProcess({PALVEK_PATH, "--version"}, noDisplay);
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out.rfind("palvek ", 0), 0u) << version.out;
  // The package's check: the faces found here draw every Japanese text of the windows.
  ProcessOptions offscreen;
  offscreen.env = {{"QT_QPA_PLATFORM", "offscreen"}};
  const ProcessResult fonts = RunProcess({PALVEK_PATH, "--check-fonts"}, offscreen);
  EXPECT_EQ(fonts.status, 0) << fonts.out << fonts.err;
  EXPECT_EQ(fonts.out.rfind("main window: ", 0), 0u) << fonts.out;
  const ProcessResult bad = RunProcess({PALVEK_PATH, "--prot"}, noDisplay);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "palvek: unknown option '--prot'\n" + ProgramUsage());
}

}  // namespace
}  // namespace palvek::test
