/*
 * Checks how found ports become the list a user picks from: the order of the items, which one
 * starts selected, and how the number in a COM name is read. A table of bare names covers ordering
 * and selection. Two further tests call BuildPortItems directly with descriptions and pinned
 * ports, which bare names can't express. The last two test the comparison and the number parsing
 * on their own, so a failure there helps explain a wrong order in the list tests. Every case
 * builds its own input, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ports/PortList.h"
#include "tests/support/PortNames.h"

namespace palvek {
namespace {

using Names = std::vector<std::string>;

struct ListCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold no spaces or
  // punctuation.
  const char* what;
  Names names;  // in enumeration order
  // Looked up without regard to case; a name that matches no item selects "OFF".
  std::string remembered;
  Names items;  // expected, "OFF" first
  // Index into items, not names: "OFF" is 0, so the first port is 1.
  int selected;
};

class PortListOrderTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(PortListOrderTest, ItemsAndSelection) {
  const ListCase& c = GetParam();
  const test::ListedNames listing = test::ListNames(c.names, c.remembered);
  EXPECT_EQ(listing.items, c.items);
  EXPECT_EQ(listing.selected, c.selected);
}

// As text, COM10 would sort before COM2; by number it comes last. Where several items match the
// remembered name, the first wins: in DuplicatesKeptInOrder COM3, com3 and COM3 sit at 2, 3 and 4,
// and 2 is selected. Paths differ from COM names on equal numbers: ttyS01 is listed before ttyS1
// although the system gave it after.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortListOrderTest,
    ::testing::Values(
        ListCase{"ComByNumberNotText",
                 {"COM10", "COM2", "COM1"},
                 "",
                 {"OFF", "COM1", "COM2", "COM10"},
                 0},
        ListCase{"NoPorts", {}, "COM3", {"OFF"}, 0},
        ListCase{"SingleOddNameListedAsIs", {"COMX"}, "", {"OFF", "COMX"}, 0},
        ListCase{"RememberedIgnoresCase", {"COM4", "COM3"}, "com3", {"OFF", "COM3", "COM4"}, 1},
        ListCase{"RememberedOffStaysOff", {"COM4"}, "OFF", {"OFF", "COM4"}, 0},
        ListCase{"VanishedPortSelectsOff", {"COM4"}, "COM3", {"OFF", "COM4"}, 0},
        ListCase{"LeadingZeroSortsByValue",
                 {"COM10", "COM03", "COM2"},
                 "COM03",
                 {"OFF", "COM2", "COM03", "COM10"},
                 2},
        // Equal numbers keep the system's order; duplicates stay.
        ListCase{"DuplicatesKeptInOrder",
                 {"COM3", "COM1", "com3", "COM3"},
                 "COM3",
                 {"OFF", "COM1", "COM3", "com3", "COM3"},
                 2},
        // Names that are not COM<number> come after the COM names, in natural order.
        ListCase{"OddNamesAfterComNames",
                 {"COMX", "COM2", "/dev/ttyUSB0", "COM-1", "COM1"},
                 "",
                 {"OFF", "COM1", "COM2", "/dev/ttyUSB0", "COM-1", "COMX"},
                 0},
        ListCase{
            "PathsInNaturalOrder",
            {"/dev/ttyUSB10", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyACM0", "/dev/ttyS01"},
            "/dev/ttyUSB2",
            {"OFF", "/dev/ttyACM0", "/dev/ttyS01", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyUSB10"},
            4},
        // A number too large for a port number is no COM name, but still sorts without failing.
        ListCase{"HugeNumbers",
                 {"COM99999999999999999999", "COM5", "ttyS99999999999999999998"},
                 "",
                 {"OFF", "COM5", "COM99999999999999999999", "ttyS99999999999999999998"},
                 0},
        ListCase{"EmptyNamesLeftOut", {"", "COM1", ""}, "", {"OFF", "COM1"}, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Five system entries and one pinned give six items: the nameless entry is dropped and "OFF" is
// added in front.
TEST(BuildPortItemsTest, DescriptionsTravelWithTheirPortsAndPinnedPortsComeFirst) {
  const std::vector<SerialPort> system = {
      {"/dev/ttyUSB1", "FTDI FT232R A1"},
      {"", "a nameless entry"},
      {"/dev/ttyUSB0", "FTDI FT232R B2"},
      {"COM3", ""},
      {"COM3", "second COM3"},  // a duplicate keeps its own description, in enumeration order
  };
  const std::vector<SerialPort> pinned = {{"/dev/pts/7", "Demo board"}};
  const PortItems listing = BuildPortItems(system, pinned, "");
  const std::vector<PortItem> expected = {
      {"OFF", "", false},
      {"/dev/pts/7", "Demo board", true},
      {"COM3", "", false},
      {"COM3", "second COM3", false},
      {"/dev/ttyUSB0", "FTDI FT232R B2", false},
      {"/dev/ttyUSB1", "FTDI FT232R A1", false},
  };
  // Stops the test on a wrong count, since the loop below indexes listing.items up to the expected
  // size.
  ASSERT_EQ(listing.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(listing.items[i].name, expected[i].name) << i;
    EXPECT_EQ(listing.items[i].description, expected[i].description) << i;
    EXPECT_EQ(listing.items[i].pinned, expected[i].pinned) << i;
  }
  EXPECT_EQ(listing.selected, 0);
}

// The search order differs from the display order. With /dev/x both pinned and found, the items
// are OFF, the pinned one at 1 and the system's at 2, and 2 is selected. A pinned port named "OFF"
// can't take the selection from the real OFF at 0.
TEST(BuildPortItemsTest, RememberedItemOffThenSystemThenPinned) {
  const struct {
    std::vector<SerialPort> system;
    std::vector<SerialPort> pinned;
    std::string remembered;
    int selected;
  } cases[] = {
      {{{"/dev/ttyUSB0", ""}}, {{"/dev/pts/7", "Demo"}}, "/DEV/PTS/7", 1},
      {{{"/dev/ttyUSB0", ""}}, {{"/dev/pts/7", "Demo"}}, "/dev/ttyUSB0", 2},
      {{{"/dev/x", ""}}, {{"/dev/x", "Demo"}}, "/dev/x", 2},  // the system's own first
      {{{"/dev/ttyUSB0", ""}}, {{"/dev/pts/7", "Demo"}}, "/dev/pts/8", 0},
      {{}, {{"OFF", "odd"}}, "off", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildPortItems(c.system, c.pinned, c.remembered).selected, c.selected)
        << c.remembered;
  }
}

// Takes positions in the list, not names, and only the sign of the result counts. COM2 and COM02
// compare equal because both have number 2, though their texts differ.
TEST(ComPortCompareTest, ThreeWayByPortNumber) {
  const Names list{"COM2", "COM10", "COM02", "COMX", "/dev/ttyS0"};
  EXPECT_LT(ComPortCompare(list, 0, 1), 0);
  EXPECT_GT(ComPortCompare(list, 1, 0), 0);
  EXPECT_EQ(ComPortCompare(list, 0, 2), 0);
  EXPECT_LT(ComPortCompare(list, 1, 3), 0);  // any COM<n> before any other name
  EXPECT_GT(ComPortCompare(list, 3, 4), 0);  // "C" > "/"
}

// The whole name must be COM, in either case, and digits. 2147483647 is the largest value a 32-bit
// int holds; one more yields no number instead of wrapping round.
TEST(ComPortNumberTest, OnlyComFollowedByDigits) {
  EXPECT_EQ(ComPortNumber("COM3"), 3);
  EXPECT_EQ(ComPortNumber("com03"), 3);
  EXPECT_EQ(ComPortNumber("COM2147483647"), 2147483647);
  for (const char* bad : {"COM", "COM2147483648", "COM-1", "COM+1", "COM 3", "COM3 ", "COMX", "OFF",
                          "", "/dev/ttyS0", "XCOM3"}) {
    EXPECT_FALSE(ComPortNumber(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace palvek
