// A port that another program holds: palvekctl must refuse it with its port status and touch
// nothing, and the holder's link must go on working as if nothing had happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "sim/SimHost.h"
#include "tests/cli/ProcessRunner.h"
#include "tests/support/OtherPrograms.h"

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

// A terminal program or a `cat` takes no lock, yet it takes the board's replies away. Found by
// its open descriptor, it is named, and the line is left alone. A UUCP lock file that names a
// live process which does not hold the port is called stale and named; the line is left alone
// as well, and the file as it was.
TEST(PortHeld, AProgramWithoutOurLockIsNamedAndItsPortLeftAlone) {
  sim::SimOptions options;
  options.boardRate = 1250000;
  sim::SimHost sim(options);
  const std::string port = sim.SlavePath();
  test::ChildProgram lockOwner({"sleep", "60"});
  std::string lockName = port.substr(5);  // pts/N as pts_N, as several terminal programs write it
  std::replace(lockName.begin(), lockName.end(), '/', '_');

  for (const bool byLockFile : {false, true}) {
    std::optional<test::ChildProgram> cat;
    std::optional<test::LockFile> lock;
    std::string holder;
    if (byLockFile) {
      lock.emplace(lockName, test::LockText(lockOwner.Pid()));
      if (lock->path.empty()) GTEST_SKIP() << "/run/lock cannot be written here";
      holder = "locked by a stale lock file, " + lock->path + ": it names sleep (pid " +
               std::to_string(lockOwner.Pid()) + "), which does not have the port open";
    } else {
      cat.emplace(std::vector<std::string>{"cat", port});
      ASSERT_TRUE(cat->WaitUntilHolding(port));
      holder = "in use by another program (" + cat->Named("cat") + ")";
    }
    sim.ClearLog();
    test::ProcessOptions env;
    env.env = {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C.UTF-8"}};
    const test::ProcessResult text = test::RunProcess({PALVEKCTL_PATH, "read", "--port", port}, env);
    EXPECT_EQ(text.status, 3) << holder << ": " << text.err;
    EXPECT_NE(text.err.find(holder), std::string::npos) << text.err;
    const test::ProcessResult json =
        test::RunProcess({PALVEKCTL_PATH, "read", "--port", port, "--json"}, env);
    EXPECT_EQ(json.status, 3) << holder;
    EXPECT_NE(json.out.find("\"reason\": \"port_busy\""), std::string::npos) << json.out;
    EXPECT_TRUE(sim.Log().empty()) << holder << ": palvekctl reached the line";
    if (lock) {
      EXPECT_EQ(lock->Content(), test::LockText(lockOwner.Pid())) << "the lock file was touched";
    }
  }
}

}  // namespace
}  // namespace palvek
