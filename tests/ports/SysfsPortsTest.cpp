/*
 * Tests the listing of serial ports from a sysfs tree, the verdict that permissions keep the user
 * out of them, and the advice that follows. The fixture builds a throwaway tree for each of its
 * tests and hands its root to the functions, while callbacks stand in for the UART probe and the
 * access check, so listing and verdict need no hardware. The access check itself runs on a real
 * file, from a child process without root's rights, and the last test lists the ports of the
 * machine it runs on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "ports/linux/SysfsPermission.h"
#include "ports/linux/SysfsPorts.h"

namespace palvek {
namespace {

namespace fs = std::filesystem;

// A small sysfs tree: class/tty/<name>/device links into devices/, as the kernel lays it out.
class SysfsPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests that run at the same time in separate trees.
    root_ = fs::temp_directory_path() /
            ("palvek-sysfs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short leaves its tree behind, and making the same links again would
    // throw.
    fs::remove_all(root_);
    fs::create_directories(root_ / "class" / "tty");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Ends the text with a newline, as sysfs attributes do; the descriptions expected below have
  // none, so the listing has to strip it.
  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  // A tty; device is relative to devices/ ("" for none), driver the bound driver ("" for none).
  void AddTty(const std::string& name, const std::string& device, const std::string& driver) {
    fs::path dir = root_ / "class" / "tty" / name;
    fs::create_directories(dir);
    if (device.empty()) return;
    fs::path dev = root_ / "devices" / device;
    fs::create_directories(dev);
    // Throws if the link exists already, so a test adds each name once.
    fs::create_directory_symlink(dev, dir / "device");
    if (!driver.empty()) {
      fs::create_directories(root_ / "bus" / driver);
      fs::create_directory_symlink(root_ / "bus" / driver, dev / "driver");
    }
  }
  // Keyed by name, so the order of the listing does not matter; a port listed twice would show up
  // once.
  std::map<std::string, std::string> List(const UartProbe& probe) {
    auto ports = ListSysfsPorts(root_.string(), "/dev", probe);
    EXPECT_TRUE(ports.has_value());
    std::map<std::string, std::string> byName;
    // A missing list has already failed the check above; the empty vector lets the test go on
    // without reading an absent value.
    for (const auto& p : ports.value_or(std::vector<SerialPort>{})) byName[p.name] = p.description;
    return byName;
  }

  fs::path root_;
};

TEST_F(SysfsPortsTest, ListsRealDevicesOnlyWithUsbDescriptions) {
  AddTty("tty0", "", "");
  AddTty("ptmx", "", "");
  // The USB attributes sit above the tty's device: two levels up here (ttyUSB0, 1-1:1.0, then
  // 1-1), but one level up for ttyACM0, whose device is the interface itself. The listing has to
  // climb until it finds them.
  AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  Write(root_ / "devices/usb1/1-1/idVendor", "1234");
  Write(root_ / "devices/usb1/1-1/manufacturer", "Acme");
  Write(root_ / "devices/usb1/1-1/product", "USB Serial");
  Write(root_ / "devices/usb1/1-1/serial", "A1B2");
  AddTty("ttyACM0", "usb1/1-2/1-2:1.0", "cdc_acm");
  Write(root_ / "devices/usb1/1-2/idVendor", "5678");
  // With no manufacturer or serial written, the description is the product alone, without stray
  // spaces.
  Write(root_ / "devices/usb1/1-2/product", "Board");
  AddTty("ttyAMA0", "platform/serial0", "uart-pl011");

  // The probe says yes to everything, so tty0 and ptmx can only be missing because they have no
  // device link.
  auto ports = List([](const std::string&) { return std::optional<bool>(true); });
  const std::map<std::string, std::string> expected{
      {"/dev/ttyUSB0", "Acme USB Serial A1B2"}, {"/dev/ttyACM0", "Board"}, {"/dev/ttyAMA0", ""}};
  EXPECT_EQ(ports, expected);
}

TEST_F(SysfsPortsTest, LegacyPortsOnlyWhereAUartAnswers) {
  AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "serial8250");
  AddTty("ttyS1", "platform/serial8250/tty/ttyS1", "serial8250");
  AddTty("ttyS2", "pnp/00:05/tty/ttyS2", "");
  AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  std::vector<std::string> probed;
  auto ports = List([&](const std::string& path) -> std::optional<bool> {
    probed.push_back(path);
    if (path == "/dev/ttyS0") return true;
    if (path == "/dev/ttyS1") return false;
    return std::nullopt;  // cannot be told: left out, no error
  });
  EXPECT_EQ(ports.size(), 2u);
  EXPECT_TRUE(ports.count("/dev/ttyS0"));
  EXPECT_TRUE(ports.count("/dev/ttyUSB0"));
  std::sort(probed.begin(), probed.end());
  // ttyS2 is asked about though no driver is bound to it; ttyUSB0 is listed without being asked
  // about. Sorting keeps the order of the directory out of the check.
  EXPECT_EQ(probed, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}));
}

TEST_F(SysfsPortsTest, UnreadableListIsNoList) {
  // No value at all, which a caller can tell from an empty list of ports.
  EXPECT_FALSE(ListSysfsPorts((root_ / "absent").string(), "/dev", nullptr).has_value());
}

TEST_F(SysfsPortsTest, PortsAreDeniedWhenNoSerialDeviceMayBeOpened) {
  AddTty("tty0", "", "");
  AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "serial8250");
  AddTty("ttyS1", "platform/serial8250/tty/ttyS1", "serial8250");
  using A = DeviceAccess;
  struct Case {
    const char* what;
    std::vector<std::string> listed;
    std::map<std::string, A> access;  // by device path; Unknown when not given
    bool denied;
  };
  // Denied takes at least one device that is denied and none that is permitted. In the third case
  // ttyS1 is Unknown and does not change the verdict; in the last everything is Unknown, which is
  // not a denial.
  const Case cases[] = {
      {"legacy ports left out of an empty list, all denied",
       {},
       {{"/dev/ttyS0", A::Denied}, {"/dev/ttyS1", A::Denied}},
       true},
      {"one legacy port permitted", {}, {{"/dev/ttyS0", A::Denied}, {"/dev/ttyS1", A::Permitted}},
       false},
      {"a listed adapter denied as well",
       {"/dev/ttyUSB0"},
       {{"/dev/ttyUSB0", A::Denied}, {"/dev/ttyS0", A::Denied}},
       true},
      {"a listed adapter permitted",
       {"/dev/ttyUSB0"},
       {{"/dev/ttyUSB0", A::Permitted}, {"/dev/ttyS0", A::Denied}, {"/dev/ttyS1", A::Denied}},
       false},
      {"nothing that can be told", {}, {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    const bool denied = SysfsPortsDenied(root_.string(), "/dev", c.listed, [&](const std::string& p) {
      asked.push_back(p);
      auto it = c.access.find(p);
      return it == c.access.end() ? A::Unknown : it->second;
    });
    EXPECT_EQ(denied, c.denied) << c.what;
    // tty0 has no device behind it, so its permissions must not count for or against the serial
    // ports.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/dev/tty0"), 0) << c.what;
  }
  EXPECT_FALSE(SysfsPortsDenied((root_ / "absent").string(), "/dev", {}, nullptr));
  // Everything is denied here, and the listed adapter is named ahead of ttyS0 and ttyS1, though
  // the tree does not contain it.
  EXPECT_EQ(SysfsDeniedDevice(root_.string(), "/dev", {"/dev/ttyUSB0"},
                              [](const std::string&) { return A::Denied; }),
            "/dev/ttyUSB0")
      << "the advice comes from a device that is denied";
}

// What would let a user in: the group to join is the device's own, where that group may read and
// write it and is not root's.
TEST(AccessAdvice, FromTheDevicesModeOwnerAndGroup) {
  using K = AccessAdvice::Kind;
  struct Case {
    unsigned mode;
    const char* group;
    bool member;
    K kind;
  };
  // The group digit decides: 6 is read and write, while 4 (0640) and 2 (0620) are only one of
  // them, so joining would not help. "gid 0" is root's group given by number. A member on record
  // who is still refused needs a new login, because a session keeps the groups it started with.
  const Case cases[] = {
      {0660, "dialout", false, K::JoinGroup}, {0660, "uucp", false, K::JoinGroup},
      {0660, "dialout", true, K::LogInAgain}, {0600, "root", false, K::Restricted},
      {0600, "dialout", true, K::Restricted}, {0640, "dialout", false, K::Restricted},
      {0660, "root", true, K::Restricted},    {0660, "gid 0", false, K::Restricted},
      {0620, "tty", false, K::Restricted},    {0000, "dialout", false, K::Restricted},
  };
  for (const Case& c : cases) {
    DeviceOwnership device;
    device.mode = c.mode;
    device.owner = "root";
    device.group = c.group;
    device.inGroupOnRecord = c.member;
    // Differs from dialout, so the group check below would catch advice that named this group
    // instead of the device's own.
    device.serialGroup = "uucp";
    const AccessAdvice advice = AdviseAccess(device);
    // The mode prints in decimal on failure: 0660 shows as 432.
    EXPECT_EQ(advice.kind, c.kind) << c.mode << " " << c.group;
    EXPECT_EQ(advice.group, c.group);
    EXPECT_EQ(advice.owner, "root");
    EXPECT_EQ(advice.serialGroup, "uucp");
  }
  EXPECT_EQ(AdviseAccess({0600, "root", "root", false, "dialout"}).mode, "0600");
}

// What a user without permission meets: a device file that only its owner, root, may open.
// Root itself may open anything, so it asks as nobody, in a child process.
TEST_F(SysfsPortsTest, AccessCheckTellsDeniedFromAbsent) {
  const fs::path device = root_ / "ttyUSB9";
  Write(device, "");
  // Under a strict umask the child could not search this folder as nobody, and the absent file
  // would look the same as the denied one.
  fs::permissions(root_, fs::perms::all);
  // Mode 0 shuts out the owner too, so a test run without root needs no change of user.
  ASSERT_EQ(::chmod(device.c_str(), 0), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(9);
    // The child reports through its exit status, since a failed expectation there would never
    // reach the parent's results. _exit keeps it from running the parent's exit handlers.
    const bool ok = CheckDeviceAccess(device.string()) == DeviceAccess::Denied &&
                    CheckDeviceAccess((root_ / "ttyUSB8").string()) == DeviceAccess::Unknown;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The raw status is printed: 256 means a wrong answer (exit 1), 2304 that the change of user
  // failed (exit 9).
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
  EXPECT_EQ(CheckDeviceAccess(device.string()), DeviceAccess::Permitted);
}

TEST(SystemPortsTest, ListingThisMachineDoesNotFail) {
  // Whatever the machine has; it must answer without error where sysfs exists.
  if (!fs::exists("/sys/class/tty")) GTEST_SKIP() << "no sysfs";
  auto ports = ListSystemPorts();
  ASSERT_TRUE(ports.has_value());
  for (const auto& p : *ports) EXPECT_EQ(p.name.rfind("/dev/", 0), 0u) << p.name;
}

}  // namespace
}  // namespace palvek
