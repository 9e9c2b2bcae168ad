// Other programs on a port: found by their descriptors or their lock files, named, and the port
// refused to us while they are there. The test holds the pseudo-terminal's master.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "serial/CommX.h"
#include "serial/PortHolders.h"
#include "tests/support/OtherPrograms.h"

namespace palvek {
namespace {

using test::ChildProgram;
using test::ForkHolding;
using test::KillNow;
using test::LockFile;
using test::LockText;
using Names = std::vector<std::string>;

class PortHolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not inherited by the programs started here, which would make them its far end.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
    index = slave.substr(slave.find_last_of('/') + 1);
  }
  void TearDown() override { close(master); }

  bool Opens(const std::string& path) const {
    return DefaultDeviceOpener()(path).device != nullptr;
  }

  int master = -1;
  std::string slave;
  std::string index;  // N of /dev/pts/N
};

TEST_F(PortHolders, AProgramWithTheDeviceOpenIsNamedAndTheOpenRefused) {
  EXPECT_TRUE(FindPortHolders(slave).Empty());
  {
    // Our own descriptors are never another program's.
    const int own = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(own, 0);
    EXPECT_EQ(FindPortHolders(slave).holders, Names{});
    EXPECT_TRUE(Opens(slave));
    close(own);
  }
  ChildProgram cat({"cat", slave});
  ASSERT_TRUE(cat.WaitUntilHolding(slave));
  EXPECT_EQ(FindPortHolders(slave).holders, Names{cat.Named("cat")});
  // The refusal names the holder, so that nobody has to look again.
  const OpenedDevice refused = DefaultDeviceOpener()(slave);
  EXPECT_EQ(refused.device, nullptr);
  EXPECT_EQ(refused.error.kind, OpenErrorKind::Busy);
  EXPECT_EQ(refused.error.holders, Names{cat.Named("cat")});

  cat.Kill(SIGKILL);
  EXPECT_EQ(FindPortHolders(slave).holders, Names{});
  EXPECT_TRUE(Opens(slave));
}

TEST_F(PortHolders, TheFarEndOfAPseudoTerminalHoldsItOnlyWhenItCouldTalkOnIt) {
  // The simulator keeps the slave open for reading, beside the master, to look after it.
  const pid_t reader = ForkHolding(slave, O_RDONLY);  // a child has the master as well
  ASSERT_GT(reader, 0);
  EXPECT_EQ(FindPortHolders(slave).holders, Names{});
  EXPECT_TRUE(Opens(slave));
  KillNow(reader);

  const pid_t talker = ForkHolding(slave, O_RDWR);
  ASSERT_GT(talker, 0);
  const Names found = FindPortHolders(slave).holders;
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("(pid " + std::to_string(talker) + ")"), std::string::npos) << found[0];
  EXPECT_FALSE(Opens(slave));
  KillNow(talker);
}

// A lock file names a holder only while the process it names lives. When this user can see
// that process's open files and the port is not among them, the lock is stale: the port stays
// refused (whoever wrote it may be about to open it), and the file is named so that the user
// can remove it. The file is never touched.
TEST_F(PortHolders, ALockFileNamesALiveProcessAndIsStaleWhenItDoesNotHoldThePort) {
  ChildProgram owner({"sleep", "60"});
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  std::string binary(4, '\0');
  const std::int32_t ownerPid = static_cast<std::int32_t>(owner.Pid());
  std::memcpy(binary.data(), &ownerPid, sizeof ownerPid);
  const std::string link =
      ::testing::TempDir() + "palvek-holders-link-" + std::to_string(getpid());
  std::filesystem::remove(link);
  std::filesystem::create_symlink(slave, link);
  const std::string sleeper = "sleep (pid " + std::to_string(owner.Pid()) + ")";

  enum class Seen { Stale, Nothing };
  struct Case {
    const char* what;
    std::string lockName;
    std::string content;
    std::string path;  // the port as the user names it
    Seen seen;
  };
  const Case cases[] = {
      {"base name", index, LockText(owner.Pid()), slave, Seen::Stale},
      {"path below /dev", "pts_" + index, LockText(owner.Pid()), slave, Seen::Stale},
      {"binary pid", index, binary, slave, Seen::Stale},
      {"opened through a link", link.substr(link.find_last_of('/') + 1), LockText(owner.Pid()),
       link, Seen::Stale},
      {"owner gone", index, LockText(dead), slave, Seen::Nothing},
      {"our own pid", index, LockText(getpid()), slave, Seen::Nothing},
      {"no pid", index, "junk\n", slave, Seen::Nothing},
      {"larger than any lock file", index, LockText(owner.Pid()) + std::string(100, ' '), slave,
       Seen::Nothing},
  };
  for (const Case& c : cases) {
    LockFile lock(c.lockName, c.content);
    if (lock.path.empty()) GTEST_SKIP() << "/run/lock cannot be written here";
    const auto found = FindPortHolders(c.path);
    const std::vector<StaleLock> stale = c.seen == Seen::Stale
                                             ? std::vector<StaleLock>{{lock.path, sleeper}}
                                             : std::vector<StaleLock>{};
    EXPECT_EQ(found.staleLocks, stale) << c.what;
    EXPECT_EQ(found.holders, Names{}) << c.what;
    EXPECT_EQ(Opens(c.path), c.seen == Seen::Nothing) << c.what;
    EXPECT_EQ(lock.Content(), c.content) << c.what << ": the lock file was touched";
  }
  std::filesystem::remove(link);

  // The process the lock names holds the port: found by its descriptor, and named once.
  const pid_t holding = ForkHolding(slave, O_RDWR);
  ASSERT_GT(holding, 0);
  LockFile lock(index, LockText(holding));
  const auto found = FindPortHolders(slave);
  EXPECT_TRUE(found.staleLocks.empty());
  EXPECT_EQ(found.holders.size(), 1u);
  KillNow(holding);
}

// A process whose open files this user cannot see may hold the port: its lock counts.
TEST_F(PortHolders, ALockOfAProcessWhoseFilesCannotBeSeenNamesAHolder) {
  ChildProgram owner({"sleep", "60"});
  LockFile lock(index, LockText(owner.Pid()));
  if (lock.path.empty()) GTEST_SKIP() << "/run/lock cannot be written here";
  if (getuid() != 0) GTEST_SKIP() << "needs root, to look as another user at root's process";
  // Searched by a child that has become nobody, which may not list root's open files.
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t searcher = fork();
  if (searcher == 0) {
    close(master);
    std::string text = "no";
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      const auto found = FindPortHolders(slave);
      text = found.staleLocks.empty() && found.holders.size() == 1 ? found.holders[0] : "?";
    }
    (void)!write(result[1], text.data(), text.size());
    _exit(0);
  }
  close(result[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(result[0]);
  waitpid(searcher, nullptr, 0);
  EXPECT_EQ(text, "sleep (pid " + std::to_string(owner.Pid()) + ", lock file " + lock.path + ")");
}

// A FIFO at the lock file's name would block an open or a read for ever: it names nobody, and
// the search returns.
TEST_F(PortHolders, ALockFileThatIsNoRegularFileIsPassedOver) {
  const std::string fifo = "/run/lock/LCK.." + index;
  if (mkfifo(fifo.c_str(), 0644) != 0) GTEST_SKIP() << "no FIFO can be made in /run/lock";
  const auto found = FindPortHolders(slave);
  EXPECT_TRUE(found.Empty());
  EXPECT_TRUE(Opens(slave));
  std::filesystem::remove(fifo);
}

// Process names come from the processes themselves: a terminal escape in one must reach no
// message raw.
TEST_F(PortHolders, AHoldersNameHasItsControlCharactersEscaped) {
  const pid_t holder = ForkHolding(slave, O_RDWR, false, "evil\x1b[2J\x07");
  ASSERT_GT(holder, 0);
  const auto found = FindPortHolders(slave);
  EXPECT_EQ(found.holders, Names{"evil\\x1b[2J\\x07 (pid " + std::to_string(holder) + ")"});
  KillNow(holder);
}

TEST_F(PortHolders, OnlyTerminalsHaveHolders) {
  // Every process holds /dev/null; none of them holds it as a port.
  EXPECT_EQ(FindPortHolders("/dev/null").holders, Names{});
  EXPECT_EQ(FindPortHolders("/dev/palvek-no-such-port").holders, Names{});
}

}  // namespace
}  // namespace palvek
