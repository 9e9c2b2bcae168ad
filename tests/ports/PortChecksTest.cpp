#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ports/PortChecks.h"
#include "ports/linux/AccessRule.h"
#include "tests/support/TempFolder.h"

namespace palvek {
namespace {

namespace fs = std::filesystem;

// A system of its own: sysfs with one FTDI adapter (ttyUSB0) and one CH341 (ttyUSB1), /dev, /proc
// with this process's status and other processes' names, /etc with passwd and group, and a udev
// rules folder. The device files belong to this test's own group, which /etc/group names
// "dialout"; the user checking is "alice", uid 1000.
class PortChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::TempFolder("checks");
    view_.sysRoot = (root_ / "sys").string();
    view_.procRoot = (root_ / "proc").string();
    view_.etcRoot = (root_ / "etc").string();
    view_.udevRuleDirs = {(root_ / "rules").string()};
    view_.holders = [this](const std::string&) { return holders_; };
    AddUsbTty("ttyUSB0", "ftdi_sio", "0403", "6015", "DK0AB1");
    AddUsbTty("ttyUSB1", "ch341-uart", "1a86", "7523", "");
    Write("sys/bus/usb-serial/drivers/ftdi_sio/.keep", "");
    Write("sys/devices/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer", "16");
    Write("etc/passwd", "root:x:0:0::/root:/bin/sh\nalice:x:1000:1000::/home/alice:/bin/sh");
    Login("1000", "1000", "1000 27");
    Group("");
    fs::create_directories(root_ / "rules");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text << "\n";
  }
  void AddUsbTty(const std::string& tty, const std::string& driver, const std::string& vendor,
                 const std::string& product, const std::string& serial) {
    const std::string bus = tty == "ttyUSB0" ? "usb1/1-1" : "usb2/2-1";
    const fs::path usb = root_ / "sys" / "devices" / bus;
    const fs::path port = usb / (bus.substr(5) + ":1.0") / tty;
    fs::create_directories(port);
    Write("sys/devices/" + bus + "/idVendor", vendor);
    Write("sys/devices/" + bus + "/idProduct", product);
    Write("sys/devices/" + bus + "/product", "Cable");
    if (!serial.empty()) Write("sys/devices/" + bus + "/serial", serial);
    fs::create_directories(root_ / "sys" / "bus" / driver);
    fs::create_directory_symlink(root_ / "sys" / "bus" / driver, port / "driver");
    fs::create_directories(root_ / "sys" / "class" / "tty" / tty);
    fs::create_directory_symlink(port, root_ / "sys" / "class" / "tty" / tty / "device");
    Write("dev/" + tty, "");
    fs::permissions(root_ / "dev" / tty, fs::perms(0660));
  }
  // This process as /proc shows it: its real uid, its primary gid and the groups of its login.
  void Login(const std::string& uid, const std::string& gid, const std::string& groups) {
    Write("proc/self/status", "Name:\tpalvekctl\nUid:\t" + uid + "\t" + uid + "\t" + uid + "\t" +
                                  uid + "\nGid:\t" + gid + "\t" + gid + "\t" + gid + "\t" + gid +
                                  "\nGroups:\t" + groups);
  }
  // The device's group is "dialout", with these members.
  void Group(const std::string& members) {
    Write("etc/group",
          "dialout:x:" + std::to_string(::getgid()) + ":" + members + "\nalice:x:1000:");
  }
  void Process(int pid, const std::string& name) {
    Write("proc/" + std::to_string(pid) + "/comm", name);
  }
  std::vector<PortCheck> Check(const std::string& tty) {
    return CheckPortSystem(*PortTargetForItem((root_ / "dev" / tty).string()), view_);
  }
  static const PortCheck* Named(const std::vector<PortCheck>& checks, const std::string& name) {
    for (const PortCheck& c : checks)
      if (c.name == name) return &c;
    return nullptr;
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  fs::path root_;
  SystemView view_;
  std::vector<std::string> holders_;
};

TEST_F(PortChecksTest, TheAdapterByMakerSerialAndDriver) {
  const auto ftdi = Check("ttyUSB0");
  ASSERT_FALSE(ftdi.empty());
  EXPECT_EQ(ftdi[0].name, "adapter");
  EXPECT_EQ(ftdi[0].status, CheckStatus::Ok);
  EXPECT_EQ(ftdi[0].detail, "USB 0403:6015 Cable, serial DK0AB1, driver ftdi_sio");
  EXPECT_EQ(Check("ttyUSB1")[0].detail, "USB 1a86:7523 Cable, driver ch341-uart");

  const auto absent = Check("ttyUSB9");
  ASSERT_EQ(absent.size(), 1u) << "nothing more is checked on a port that is not there";
  EXPECT_EQ(absent[0].status, CheckStatus::Problem);
  EXPECT_TRUE(Has(absent[0].fix, "palvekctl ports"));

  // With no hardware behind it in sysfs, a pseudo-terminal may still be a board's port (a
  // simulator's, a link's); what is no terminal at all, or a console, is not.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const auto adapter = [this](const std::string& path) {
    return CheckPortSystem(*PortTargetForItem(path), view_)[0];
  };
  const PortCheck pty = adapter(::ptsname(master));
  EXPECT_EQ(pty.status, CheckStatus::Ok);
  EXPECT_TRUE(Has(pty.detail, "no hardware")) << pty.detail;
  ::close(master);
  Write("dev/file", "");
  ::mkfifo((root_ / "dev" / "fifo").c_str(), 0600);
  const std::pair<std::string, std::string> notSerial[] = {
      {(root_ / "dev" / "file").string(), "is a regular file, not a serial device"},
      {(root_ / "dev").string(), "is a directory, not a serial device"},
      {(root_ / "dev" / "fifo").string(), "is a FIFO, not a serial device"},
      {"/dev/null", "is a memory device (as /dev/null is), not a serial device"},
      {"/dev/tty", "is the terminal of whichever program opens it (or none), not a serial device"},
  };
  for (const auto& [path, says] : notSerial) {
    const PortCheck check = adapter(path);
    EXPECT_EQ(check.status, CheckStatus::Problem) << path;
    EXPECT_EQ(check.detail, path + " " + says);
    EXPECT_TRUE(Has(check.fix, "palvekctl ports")) << check.fix;
  }
}

// doctor's access line, and the advice every front end gives when the device refused the user,
// are one rule: a stale login is told to log in again, never to join the group it is in.
TEST_F(PortChecksTest, AccessNamesTheGroupAndWhetherThisLoginHasIt) {
  const std::string gid = std::to_string(::getgid());
  using Advice = AccessAdvice::Kind;
  struct Case {
    const char* what;
    std::string uid;
    std::string primaryGid;
    std::string loginGroups;
    std::string members;
    unsigned mode;
    CheckStatus status;
    std::string part;  // of the detail, or of the fix when there is one
    Advice advice;     // given were the open refused, as it is where doctor finds a problem
  };
  const Case cases[] = {
      {"in the group, and this login has it", "1000", "1000", "1000 " + gid, "alice", 0660,
       CheckStatus::Ok, "which alice is in and this login has", Advice::LogInAgain},
      {"joined after logging in", "1000", "1000", "1000 27", "bob,alice", 0660,
       CheckStatus::Problem, "log out and in again", Advice::LogInAgain},
      {"the group is the user's primary one, not yet in this login", "1000", gid, "1000", "", 0660,
       CheckStatus::Ok, "this login has", Advice::JoinGroup},
      {"not in the group", "1000", "1000", "1000 27", "bob", 0660, CheckStatus::Problem,
       "sudo usermod -aG dialout alice, then log out and in again", Advice::JoinGroup},
      {"anyone may", "1000", "1000", "1000", "", 0666, CheckStatus::Ok, "alice may open it",
       Advice::JoinGroup},
      {"root", "0", "0", "0", "", 0600, CheckStatus::Ok, "root may open it", Advice::Restricted},
      {"only the owner", "1000", "1000", "1000 " + gid, "alice", 0600, CheckStatus::Problem,
       "chmod", Advice::Restricted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Login(c.uid, c.primaryGid, c.loginGroups);
    Group(c.members);
    fs::permissions(root_ / "dev" / "ttyUSB1", fs::perms(c.mode));
    const auto checks = Check("ttyUSB1");
    const PortCheck* access = Named(checks, "access");
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->status, c.status) << access->detail;
    EXPECT_TRUE(Has(c.status == CheckStatus::Ok ? access->detail : access->fix, c.part))
        << access->detail << " / " << access->fix;
    EXPECT_EQ(AccessAdviceFor((root_ / "dev" / "ttyUSB1").string(), view_).kind, c.advice);
  }
}

// A device whose mode gives no group access, or gives it only to root's own group, needs a group
// first: the fix names the device's own where that can be joined, else the system's group for
// serial ports (dialout, or uucp where only that exists), never root.
TEST_F(PortChecksTest, ADeviceNoGroupMayOpenIsGivenAGroupBeforeAnyoneJoins) {
  const std::string gid = std::to_string(::getgid());
  const std::string device = (root_ / "dev" / "ttyUSB1").string();
  struct Case {
    const char* what;
    std::string groups;  // etc/group; the device's gid is named in its first line
    unsigned mode;
    std::string detail;
    std::string fix;
  };
  const Case cases[] = {
      {"root's group, read and write", "root:x:" + gid + ":\ndialout:x:20:", 0660, "(0660, owner ",
       "sudo chgrp dialout " + device + " && sudo chmod g+rw " + device},
      {"root's group, where serial ports are uucp's", "root:x:" + gid + ":\nuucp:x:10:", 0600,
       "group root) lets no group open it",
       "GROUP=\"uucp\", MODE=\"0660\" makes it last), then "
       "sudo usermod -aG uucp alice and log out and in again"},
      {"the owner alone", "dialout:x:" + gid + ":", 0600, "(0600, owner ",
       "sudo chmod g+rw " + device + " for now (a udev rule with GROUP=\"dialout\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("etc/group", c.groups);
    fs::permissions(device, fs::perms(c.mode));
    const auto checks = Check("ttyUSB1");
    const PortCheck* access = Named(checks, "access");
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->status, CheckStatus::Problem);
    EXPECT_TRUE(Has(access->detail, c.detail)) << access->detail;
    EXPECT_TRUE(Has(access->fix, c.fix)) << access->fix;
    EXPECT_FALSE(Has(access->fix, "-aG root")) << access->fix;
  }
}

TEST_F(PortChecksTest, HoldersAndGrabbersAreNamedForWhatTheyAre) {
  struct Case {
    const char* what;
    std::vector<std::string> holders;
    std::vector<std::pair<int, std::string>> processes;
    CheckStatus holderStatus;
    std::string holderFix;
    std::vector<std::string> grabberFixes;
  };
  const Case cases[] = {
      {"nobody", {}, {{1, "systemd"}}, CheckStatus::Ok, "", {}},
      {"a terminal program",
       {"minicom (pid 40)"},
       {},
       CheckStatus::Problem,
       "close minicom (pid 40)",
       {}},
      {"brltty holds it",
       {"brltty (pid 7)"},
       {{7, "brltty"}},
       CheckStatus::Problem,
       "brltty-udev.service",
       {}},
      {"ModemManager runs but holds nothing now",
       {},
       {{9, "ModemManager"}, {10, "bash"}},
       CheckStatus::Ok,
       "",
       {"systemctl stop ModemManager"}},
      {"both run, one holds",
       {"ModemManager (pid 9)"},
       {{7, "brltty"}, {9, "ModemManager"}},
       CheckStatus::Problem,
       "ID_MM_DEVICE_IGNORE",
       {"brltty-udev.service"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "proc");
    Login("1000", "1000", "1000");
    for (const auto& [pid, name] : c.processes) Process(pid, name);
    holders_ = c.holders;
    const auto checks = Check("ttyUSB0");
    const PortCheck* holders = Named(checks, "holders");
    ASSERT_NE(holders, nullptr);
    EXPECT_EQ(holders->status, c.holderStatus);
    EXPECT_TRUE(Has(holders->fix, c.holderFix)) << holders->fix;
    std::vector<std::string> grabbers;
    for (const PortCheck& check : checks)
      if (check.name == "grabbers") {
        EXPECT_EQ(check.status, CheckStatus::Warning);
        grabbers.push_back(check.fix);
      }
    ASSERT_EQ(grabbers.size(), c.grabberFixes.size());
    for (std::size_t i = 0; i < grabbers.size(); ++i)
      EXPECT_TRUE(Has(grabbers[i], c.grabberFixes[i])) << grabbers[i];
  }
}

TEST_F(PortChecksTest, TheLatencyTimerOfAnFtdiAdapterAndTheRule) {
  const fs::path timer = root_ / "sys/devices/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer";
  struct Case {
    const char* what;
    const char* value;
    bool rule;
    CheckStatus status;
    std::string part;  // of the fix, or of the detail when there is none
  };
  const Case cases[] = {
      {"16 ms, no rule", "16", false, CheckStatus::Warning, "udevadm control --reload"},
      {"16 ms, rule installed since", "16", true, CheckStatus::Warning, "plug it in again"},
      {"1 ms", "1", true, CheckStatus::Ok, "latency timer 1 ms; 60-palvek.rules installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(timer) << c.value << "\n";
    fs::remove(root_ / "rules" / kUdevRuleFile);
    if (c.rule) std::ofstream(root_ / "rules" / kUdevRuleFile) << "\n";
    const auto checks = Check("ttyUSB0");
    const PortCheck* latency = Named(checks, "latency");
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->status, c.status);
    EXPECT_TRUE(Has(latency->fix.empty() ? latency->detail : latency->fix, c.part))
        << latency->detail << " / " << latency->fix;
  }
  EXPECT_EQ(Named(Check("ttyUSB1"), "latency"), nullptr) << "only FTDI adapters have the timer";
}

}  // namespace
}  // namespace palvek
