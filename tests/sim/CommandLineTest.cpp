#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "sim/SimCommandLine.h"

namespace palvek::sim {
namespace {

TEST(SimCommandLine, AcceptsEveryOption) {
  std::string error;
  auto line = ParseSimCommandLine({"--rate", "625000", "--id", "31", "--speed", "1.25M", "--absent",
                                   "--link", "/tmp/x", "--realistic", "--verbose"},
                                  error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.boardRate, 625000);
  EXPECT_EQ(line->options.servoId, 31);
  EXPECT_EQ(line->options.servoSpeedIndex, 2);
  EXPECT_FALSE(line->options.servoPresent);
  EXPECT_EQ(line->options.linkPath, "/tmp/x");
  EXPECT_TRUE(line->options.realistic);
  EXPECT_TRUE(line->verbose);
}

TEST(SimCommandLine, RefusesBadArguments) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--rate"},
                                                                {"--rate", "fast"},
                                                                {"--rate", "0"},
                                                                {"--rate", "12x"},
                                                                {"--id", "32"},
                                                                {"--id", "-1"},
                                                                {"--speed", "2M"},
                                                                {"--link", ""},
                                                                {"--bogus"}}) {
    std::string error;
    EXPECT_FALSE(ParseSimCommandLine(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(SimCommandLine, FormatsLogEntriesInHex) {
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
    execl(PALVEK_SIM_EXE, PALVEK_SIM_EXE, "--link", link.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char buffer[256] = {};
  const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
  close(out[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), link + "\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimExecutable, BadArgumentExitsWithTwo) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    freopen("/dev/null", "w", stderr);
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
