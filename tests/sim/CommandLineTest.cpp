/*
 * Exercises the simulator's argument parser, its one-line text commands, its log formatting and
 * finally the built executable. The in-process tests call the parsers directly: a refusal comes
 * back as an empty result with a message in the error string. The executable tests fork, rewire
 * the child's standard streams, exec the program and judge it by what it prints and how it exits.
 * The child's own failures leave with 126 or 127, so they cannot be mistaken for the 0 or 2
 * expected of the simulator.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "sim/SimCommandLine.h"

namespace palvek::sim {
namespace {

TEST(SimCommandLine, AcceptsEveryOption) {
  std::string error;
  auto line =
      ParseSimCommandLine({"--rate", "625000", "--id", "31", "--speed", "1.25M", "--absent",
                           "--link", "/tmp/x", "--realistic", "--vary-undocumented=4294967295",
                           "--verbose", "--rate-tolerance", "8.5", "--acknowledge-every-send"},
                          error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.boardRate, 625000);
  EXPECT_EQ(line->options.servoId, 31);
  // Speeds are held as an index, not a rate: 1.25M is index 2, and 625k is index 1 in the command
  // test below.
  EXPECT_EQ(line->options.servoSpeedIndex, 2);
  EXPECT_FALSE(line->options.servoPresent);
  EXPECT_EQ(line->options.linkPath, "/tmp/x");
  EXPECT_TRUE(line->options.realistic);
  EXPECT_EQ(line->options.varyUndocumentedSeed, 4294967295u);
  EXPECT_TRUE(line->verbose);
  EXPECT_DOUBLE_EQ(line->options.rateTolerancePercent, 8.5);
  EXPECT_TRUE(line->options.acknowledgeEverySend);

  line = ParseSimCommandLine({"--vary-undocumented"}, error);
  ASSERT_TRUE(line) << error;
  // Only the presence of a seed is checked, since a bare option names no value to compare with.
  EXPECT_TRUE(line->options.varyUndocumentedSeed) << "a seed of its own";
  line = ParseSimCommandLine({}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_FALSE(line->options.varyUndocumentedSeed) << "plain unless asked";
  EXPECT_EQ(line->options.rateTolerancePercent, 0) << "exact unless asked";
  EXPECT_FALSE(line->options.acknowledgeEverySend) << "a send no servo answered is refused";
}

TEST(SimCommandLine, RefusesBadArguments) {
  // Each row is a whole argument list. Together with the accepting test the rows mark the limits:
  // ID 31 passes and 32 fails, seed 4294967295 passes and 4294967296 fails. Numbers must be used
  // up to their last character, so "12x" and "5%" fail. `--acknowledge-every-send` is refused
  // alone, though accepted above beside a rate tolerance.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--rate"},
                                                                {"--rate", "fast"},
                                                                {"--rate", "0"},
                                                                {"--rate", "12x"},
                                                                {"--id", "32"},
                                                                {"--id", "-1"},
                                                                {"--speed", "2M"},
                                                                {"--link", ""},
                                                                {"--vary-undocumented="},
                                                                {"--vary-undocumented=-1"},
                                                                {"--vary-undocumented=4294967296"},
                                                                {"--vary-undocumented=7x"},
                                                                {"--rate-tolerance"},
                                                                {"--rate-tolerance", "-1"},
                                                                {"--rate-tolerance", "51"},
                                                                {"--rate-tolerance", "5%"},
                                                                {"--acknowledge-every-send"},
                                                                {"--bogus"}}) {
    std::string error;
    EXPECT_FALSE(ParseSimCommandLine(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(SimCommands, SwapInANewServoOrTakeItAway) {
  SimOptions options;
  options.servoId = 5;
  options.servoSpeedIndex = 1;
  SimHost host(options);
  struct Case {
    const char* line;
    const char* answer;
  };
  // The rows share one host and run in order. The bare "servo" changes nothing and reports the
  // servo from the options, so it has to come first; the last row shows that a servo can return
  // after "servo none", and that ID 0 is valid.
  const Case cases[] = {
      {"servo", "servo: ID 5 at 625k"},
      {"  servo   7 1.25M ", "servo: ID 7 at 1.25M"},
      {"servo none", "servo: none"},
      {"servo 0 115.2k", "servo: ID 0 at 115.2k"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto command = ParseSimCommand(c.line, error);
    ASSERT_TRUE(command) << c.line << ": " << error;
    EXPECT_EQ(RunSimCommand(host, *command), c.answer);
  }
  // A new servo is a whole one: present, its ROM image naming its own speed.
  host.SetServo({});
  std::string error;
  RunSimCommand(host, *ParseSimCommand("servo 9 1.25M", error));
  EXPECT_TRUE(host.Servo().present);
  // 1.25M is speed index 2, hence the default image for 2.
  EXPECT_EQ(host.Servo().rom, DefaultRom(2));

  for (const char* bad : {"servo 32 625k", "servo 3 9600", "servo 3", "servo x y z w", "swap"}) {
    std::string why;
    EXPECT_FALSE(ParseSimCommand(bad, why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  std::string why;
  // A blank line is a valid command that does nothing, not a refusal.
  EXPECT_EQ(ParseSimCommand("   ", why)->kind, SimCommand::Kind::Nothing);
}

TEST(SimCommandLine, FormatsLogEntriesInHex) {
  // The first field chooses the arrow: `>` for a frame from the host, `<` for one from the board.
  // The last field appends "discarded".
  EXPECT_EQ(FormatLogEntry({true, 115200, {0x0A, 0x00, 0x2C}, false}), "> 0A 00 2C  @115200");
  EXPECT_EQ(FormatLogEntry({false, 1250000, {0xFF}, true}), "< FF  @1250000 discarded");
}

// The real executable: prints the link, keeps it while serving, removes it on SIGTERM.
TEST(SimExecutable, ServesUntilTerminatedAndCleansUp) {
  const std::string link = ::testing::TempDir() + "palvek-sim-exe-" + std::to_string(getpid());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], 1);
    // execl returns only on failure. _exit then ends the child without flushing stdio buffers or
    // running exit handlers copied from the test process.
    execl(PALVEK_SIM_EXE, PALVEK_SIM_EXE, "--link", link.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end, or the read below would block forever if the child died
  // without printing.
  close(out[1]);
  char buffer[256] = {};
  // This read also synchronises: once the line has arrived, the link is expected to exist and the
  // signal may be sent.
  const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
  close(out[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), link + "\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  // True only if the program handled SIGTERM and exited itself; death by the signal's default
  // action would fail here.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // symlink_status examines the link itself. Following it would report a leftover dangling link as
  // absent.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Commands on standard input while it serves; a bad one is refused and the next still runs, and
// the end of the input does not end the simulator.
TEST(SimExecutable, TakesCommandsOnStandardInput) {
  int in[2];
  int out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    // While the child held this write end open, its own standard input could never reach the end.
    close(in[1]);
    execl(PALVEK_SIM_EXE, PALVEK_SIM_EXE, "--id", "3", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // "swap it" is the bad command, and the final "servo" has no newline, so only the end of input
  // completes it.
  const std::string commands = "servo 7 625k\nswap it\nservo none\nservo";
  ASSERT_EQ(write(in[1], commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  close(in[1]);  // the last line ends with the input
  std::string printed;
  char buffer[256];
  // Output may arrive in pieces, so it is gathered until the answer to "servo none" is complete or
  // the stream ends.
  for (ssize_t n; printed.find("none\n") == std::string::npos &&
                  (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    printed.append(buffer, static_cast<std::size_t>(n));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int status = 0;
  // WNOHANG returns 0 while the child still runs; the pause before it gives a wrong exit time to
  // happen.
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "ended with its input";
  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The two answers must be adjacent, which shows that the refused command printed nothing on
  // standard output between them.
  EXPECT_NE(printed.find("\nservo: ID 7 at 625k\nservo: none\n"), std::string::npos) << printed;
}

TEST(SimExecutable, BadArgumentExitsWithTwo) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    // "9k" is not a known speed, so parsing fails before any serving starts.
    execl(PALVEK_SIM_EXE, PALVEK_SIM_EXE, "--speed", "9k", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace palvek::sim
