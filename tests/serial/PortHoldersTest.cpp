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
  EXPECT_EQ(FindPortHolders(slave), Names{});
  {
    // Our own descriptors are never another program's.
    const int own = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(own, 0);
    EXPECT_EQ(FindPortHolders(slave), Names{});
    EXPECT_TRUE(Opens(slave));
    close(own);
  }
  ChildProgram cat({"cat", slave});
  ASSERT_TRUE(cat.WaitUntilHolding(slave));
  EXPECT_EQ(FindPortHolders(slave), Names{cat.Named("cat")});
  // The refusal names the holder, so that nobody has to look again.
  const OpenedDevice refused = DefaultDeviceOpener()(slave);
  EXPECT_EQ(refused.device, nullptr);
  EXPECT_EQ(refused.error.kind, OpenErrorKind::Busy);
  EXPECT_EQ(refused.error.holders, Names{cat.Named("cat")});

  cat.Kill(SIGKILL);
  EXPECT_EQ(FindPortHolders(slave), Names{});
  EXPECT_TRUE(Opens(slave));
}

TEST_F(PortHolders, TheFarEndOfAPseudoTerminalHoldsItOnlyWhenItCouldTalkOnIt) {
  // The simulator keeps the slave open for reading, beside the master, to look after it.
  const pid_t reader = ForkHolding(slave, O_RDONLY);  // a child has the master as well
  ASSERT_GT(reader, 0);
  EXPECT_EQ(FindPortHolders(slave), Names{});
  EXPECT_TRUE(Opens(slave));
  KillNow(reader);

  const pid_t talker = ForkHolding(slave, O_RDWR);
  ASSERT_GT(talker, 0);
  const Names found = FindPortHolders(slave);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("(pid " + std::to_string(talker) + ")"), std::string::npos) << found[0];
  EXPECT_FALSE(Opens(slave));
  KillNow(talker);
}

TEST_F(PortHolders, ALockFileNamesALiveHolder) {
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

  struct Case {
    const char* what;
    std::string lockName;
    std::string content;
    std::string path;  // the port as the user names it
    bool held;
  };
  const Case cases[] = {
      {"base name", index, LockText(owner.Pid()), slave, true},
      {"path below /dev", "pts_" + index, LockText(owner.Pid()), slave, true},
      {"binary pid", index, binary, slave, true},
      {"opened through a link", link.substr(link.find_last_of('/') + 1), LockText(owner.Pid()),
       link, true},
      {"owner gone", index, LockText(dead), slave, false},
      {"our own pid", index, LockText(getpid()), slave, false},
      {"no pid", index, "junk\n", slave, false},
  };
  for (const Case& c : cases) {
    LockFile lock(c.lockName, c.content);
    if (lock.path.empty()) GTEST_SKIP() << "/run/lock cannot be written here";
    const Names expected =
        c.held ? Names{"sleep (pid " + std::to_string(owner.Pid()) + ", lock file " + lock.path + ")"}
               : Names{};
    EXPECT_EQ(FindPortHolders(c.path), expected) << c.what;
    EXPECT_EQ(Opens(c.path), !c.held) << c.what;
    EXPECT_EQ(lock.Content(), c.content) << c.what << ": the lock file was touched";
  }
  std::filesystem::remove(link);
}

TEST_F(PortHolders, OnlyTerminalsHaveHolders) {
  // Every process holds /dev/null; none of them holds it as a port.
  EXPECT_EQ(FindPortHolders("/dev/null"), Names{});
  EXPECT_EQ(FindPortHolders("/dev/palvek-no-such-port"), Names{});
}

}  // namespace
}  // namespace palvek
