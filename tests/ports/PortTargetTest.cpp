#include <gtest/gtest.h>

#include "ports/SerialPorts.h"

namespace palvek {
namespace {

TEST(PortTargetForItemTest, ComNamesOpenByNumber) {
  auto t = PortTargetForItem("COM03");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->portNo, 3);
  EXPECT_EQ(t->devicePath, "");
  EXPECT_EQ(t->displayName, "COM3");
}

TEST(PortTargetForItemTest, PathsOpenAsListed) {
  auto t = PortTargetForItem("/dev/ttyUSB0");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->devicePath, "/dev/ttyUSB0");
  EXPECT_EQ(t->displayName, "/dev/ttyUSB0");
}

TEST(PortTargetForItemTest, ItemsThatCannotBeOpened) {
  for (const char* item : {"", "OFF", "COM", "COMX", "COM-1", "com 3", "COM99999999999"}) {
    EXPECT_FALSE(PortTargetForItem(item).has_value()) << item;
  }
}

}  // namespace
}  // namespace palvek
