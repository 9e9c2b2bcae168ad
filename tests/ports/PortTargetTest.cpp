#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ports/SerialPorts.h"
#include "serial/CommX.h"
#include "tests/support/HookedUiThread.h"

namespace palvek {
namespace {

TEST(PortTargetForItemTest, ComNamesOpenByNumber) {
  auto t = PortTargetForItem("COM03");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->portNo, 3);
  EXPECT_EQ(t->devicePath, "");
  EXPECT_EQ(t->displayName, "COM3");
  EXPECT_EQ(PortDevicePath(*t), DevicePathForPort(3));
}

TEST(PortTargetForItemTest, PathsOpenAsListed) {
  auto t = PortTargetForItem("/dev/ttyUSB0");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->devicePath, "/dev/ttyUSB0");
  EXPECT_EQ(t->displayName, "/dev/ttyUSB0");
  EXPECT_EQ(PortDevicePath(*t), "/dev/ttyUSB0");

  // Shown with its control characters escaped; opened by its own bytes.
  const std::string typed = "/tmp/a\x1b[2Jb\xff";
  t = PortTargetForItem(typed);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->devicePath, typed);
  EXPECT_EQ(t->displayName, "/tmp/a\\x1b[2Jb\\xff");
}

TEST(PortTargetForItemTest, ItemsThatCannotBeOpened) {
  for (const char* item : {"", "OFF", "COM", "COMX", "COM-1", "com 3", "COM99999999999"}) {
    EXPECT_FALSE(PortTargetForItem(item).has_value()) << item;
  }
}

// The GUI opens item after item on one port component: each opens what it names, whatever the
// item before it set.
TEST(OpenPortTargetTest, EachItemOpensWhatItNames) {
  test::HookedUiThread ui;  // keeps the open and close pauses instead of sleeping
  std::vector<std::string> asked;
  TCommX comm(ui, [&asked](const std::string& path) {
    asked.push_back(path);
    return OpenedDevice{};
  });
  for (const char* item : {"/dev/ttyUSB0", "COM03", "/dev/ttyACM1"}) {
    EXPECT_THROW(OpenPortTarget(comm, *PortTargetForItem(item)), ECommError) << item;
  }
  EXPECT_EQ(asked,
            (std::vector<std::string>{"/dev/ttyUSB0", DevicePathForPort(3), "/dev/ttyACM1"}));
}

}  // namespace
}  // namespace palvek
