// A port that another program holds: palvekctl must refuse it with its port status and touch
// nothing, and the holder's link must go on working as if nothing had happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sim/SimHost.h"
#include "tests/cli/ProcessRunner.h"

namespace palvek {
namespace {

// The holder as a child process, spoken to through its stdin and stdout.
class Holder {
 public:
  explicit Holder(const std::string& path) {
    int toChild[2];
    int fromChild[2];
    EXPECT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::execl(PORT_HOLDER_PATH, PORT_HOLDER_PATH, path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = ::fdopen(toChild[1], "w");
    out_ = ::fdopen(fromChild[0], "r");
  }
  ~Holder() {
    std::fclose(in_);  // the holder closes its port and ends
    std::fclose(out_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  std::string ReadLine() {
    char buffer[256] = {};
    if (!std::fgets(buffer, sizeof buffer, out_)) return "(no answer)";
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  std::string Probe() {
    std::fputs("probe\n", in_);
    std::fflush(in_);
    return ReadLine();
  }

 private:
  pid_t pid_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

TEST(PortHeld, PalvekctlRefusesItAndTheHolderKeepsWorking) {
  sim::SimOptions options;
  options.boardRate = 1250000;
  sim::SimHost sim(options);
  Holder holder(sim.SlavePath());
  ASSERT_EQ(holder.ReadLine(), "open");
  ASSERT_EQ(holder.Probe(), "ok");
  sim.ClearLog();

  for (const char* command : {"read", "write"}) {
    std::vector<std::string> args = {PALVEKCTL_PATH, command, "--port", sim.SlavePath()};
    if (std::string(command) == "write") args.insert(args.end(), {"--id", "3", "--speed", "625k"});
    test::ProcessOptions env;
    env.env = {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C.UTF-8"}};
    const test::ProcessResult r = test::RunProcess(args, env);
    EXPECT_EQ(r.status, 3) << command << ": " << r.err;
    EXPECT_NE(r.err.find(sim.SlavePath()), std::string::npos) << r.err;
  }
  EXPECT_TRUE(sim.Log().empty()) << "palvekctl reached the line it was refused";
  EXPECT_EQ(holder.Probe(), "ok");
  EXPECT_EQ(holder.Probe(), "ok");
}

}  // namespace
}  // namespace palvek
