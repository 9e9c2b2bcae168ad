/*
 * Checks how raw registry values become COM port names: only plain strings count, each cut at its
 * first NUL, in the order given and with duplicates kept. Sorting is left to the list building
 * that the second test feeds with these names.
 */
#include <gtest/gtest.h>

#include "ports/PortList.h"
#include "ports/SerialCommValues.h"
#include "tests/support/PortNames.h"

namespace palvek {
namespace {

using namespace std::string_literals;

TEST(SerialCommValues, KeepsPlainStringsInEnumerationOrder) {
  // The s suffix keeps the NULs inside a literal; without it the string would end before the first
  // one.
  const std::vector<RegistryValue> values = {
      {"\\Device\\Serial2", kRegSz, "COM10\0"s},
      {"\\Device\\VCP0", kRegExpandSz, "COM7\0"s},  // expandable: skipped
      {"\\Device\\Serial0", 4 /* DWORD */, "\x03\0\0\0"s},
      {"\\Device\\Serial1", kRegSz, "COM2"},         // stored without its terminator
      {"\\Device\\Serial3", kRegSz, "COM1\0junk"s},  // bytes after the terminator
      {"\\Device\\USB0", kRegSz, "COM2\0"s},         // duplicates stay
  };
  EXPECT_EQ(PortNamesFromValues(values),
            (std::vector<std::string>{"COM10", "COM2", "COM1", "COM2"}));
}

TEST(SerialCommValues, FeedTheListBuildingRule) {
  const std::vector<RegistryValue> values = {
      {"a", kRegSz, "COM10\0"s}, {"b", kRegSz, "COM2\0"s}, {"c", kRegSz, "COM1\0"s}};
  const test::ListedNames listing = test::ListNames(PortNamesFromValues(values), "com2");
  EXPECT_EQ(listing.items, (std::vector<std::string>{"OFF", "COM1", "COM2", "COM10"}));
  // OFF is entry 0 and COM1 entry 1, so com2, matched despite its case, is entry 2.
  EXPECT_EQ(listing.selected, 2);
}

TEST(SerialCommValues, NoStringValuesGiveNoNames) {
  EXPECT_TRUE(PortNamesFromValues({}).empty());
  EXPECT_TRUE(PortNamesFromValues({{"x", kRegExpandSz, "COM3\0"s}}).empty());
}

}  // namespace
}  // namespace palvek
