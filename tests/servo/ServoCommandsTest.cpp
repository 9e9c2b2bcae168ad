/*
 * Pins the speed table and the servo command builders to exact bytes by calling them directly,
 * with no port, board or simulator involved.
 */
#include <gtest/gtest.h>

#include "servo/ServoCommands.h"
#include "servo/SpeedTable.h"

namespace palvek {
namespace {

TEST(SpeedTable, RowsAndLookup) {
  EXPECT_EQ(SpeedNames[0], "115.2k");
  EXPECT_EQ(SpeedNames[1], "625k");
  EXPECT_EQ(SpeedNames[2], "1.25M");
  for (int i = 0; i < kSpeedCount; ++i) {
    EXPECT_EQ(BusSpeedBytes[i], i << 5);
    EXPECT_EQ(SpeedIndexByName(SpeedNames[i]), i);
    // The lookup also takes the rate in digits, so "1250000" and "1.25M" both give row 2.
    EXPECT_EQ(SpeedIndexByName(std::to_string(SpeedRates[i])), i);
    EXPECT_EQ(SpeedName(i), SpeedNames[i]);
  }
  // A servo not found has no speed: its name is empty, not a neighbouring row's.
  for (const int none : {-1, kSpeedCount, 1000}) EXPECT_EQ(SpeedName(none), "") << none;
  EXPECT_EQ(SpeedIndexByName("1.25m"), 2);
  EXPECT_EQ(RomSpeedCodes[0], 10);
  EXPECT_EQ(RomSpeedCodes[1], 1);
  EXPECT_EQ(RomSpeedCodes[2], 0);
  // "625" is neither the name "625k" nor the full rate "625000", and a matching start, as in
  // "1.25MM", is not enough.
  for (const char* bad : {"", "9600", "625", "1.25MM", "fast"})
    EXPECT_FALSE(SpeedIndexByName(bad)) << bad;
}

// The first byte holds the command in its top three bits and the ID in the low five: 0xE0 | 31 is
// 0xFF, 0xC0 | 31 is 0xDF.
TEST(ServoCommandBytes, CommandsForIdZeroAndThirtyOne) {
  EXPECT_EQ(servo::IdReadCommand(), (Bytes{0xE0, 0x00, 0x00, 0x00}));
  EXPECT_EQ(servo::IdWriteCommand(0), (Bytes{0xE0, 0x01, 0x01, 0x01}));
  EXPECT_EQ(servo::IdWriteCommand(31), (Bytes{0xFF, 0x01, 0x01, 0x01}));
  EXPECT_EQ(servo::RomReadCommand(31), (Bytes{0xBF, 0x00}));
  EXPECT_EQ(servo::PositionCommand(31, 0x3A, 0x4C), (Bytes{0x9F, 0x3A, 0x4C}));
  Bytes image(servo::kRomSize);
  // Each byte equals its own index, so a shifted or dropped byte shows up.
  for (int i = 0; i < servo::kRomSize; ++i) image[i] = static_cast<std::uint8_t>(i);
  const Bytes rom = servo::RomWriteCommand(31, image);
  ASSERT_EQ(rom.size(), static_cast<std::size_t>(servo::kRomWriteSize));
  EXPECT_EQ(rom[0], 0xDF);
  EXPECT_EQ(rom[1], 0x00);
  EXPECT_EQ(rom[28], 26);  // image byte 26, the speed field's high half, stands at byte 28
  EXPECT_EQ(rom.back(), 57);
}

TEST(ServoCommandBytes, PositionBytes) {
  struct Case {
    int position;
    std::uint8_t high, low;
  };
  // Seven bits go in each byte: 7500 is 58 * 128 + 76, giving 0x3A and 0x4C.
  for (const Case& c : {Case{3500, 0x1B, 0x2C}, Case{7500, 0x3A, 0x4C}, Case{11500, 0x59, 0x6C}}) {
    EXPECT_EQ(servo::PositionHigh(c.position), c.high) << c.position;
    EXPECT_EQ(servo::PositionLow(c.position), c.low) << c.position;
  }
}

TEST(ServoCommandBytes, IdsAreCheckedAsUnsigned) {
  EXPECT_TRUE(servo::ValidId(0));
  EXPECT_TRUE(servo::ValidId(31));
  EXPECT_FALSE(servo::ValidId(32));
  // Taken as unsigned, -1 becomes a huge number, so the upper limit refuses it too.
  EXPECT_FALSE(servo::ValidId(-1));
}

}  // namespace
}  // namespace palvek
