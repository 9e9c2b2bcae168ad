// The board and servo models without a line: memory, command lengths, servo behaviour.
#include <gtest/gtest.h>

#include <algorithm>

#include "Requests.h"
#include "sim/BoardModel.h"
#include "sim/Frames.h"
#include "sim/ServoModel.h"

namespace palvek::sim {
namespace {

using test::MemRead;
using test::MemWrite;

// Googletest builds a fresh fixture for each test, so board memory, the servo's ID and ROM carry
// over between Run calls inside one test but not into the next.
struct BoardFixture : ::testing::Test {
  BoardModel board{115200};
  // ID 7, listening at speed index 1, with a ROM image that carries the same speed, at position
  // 7500 and present on the bus.
  ServoState servo{7, 1, DefaultRom(1), 7500, true};
  FaultTable faults;
  BoardResult Run(const Bytes& frame) { return board.Execute(frame, servo, faults, {}); }
};

// Three bytes from 0xFFFE land at 0xFFFE, 0xFFFF and 0x0000. The read has to wrap the same way,
// and the Peek shows where the last byte really went. The write's reply is size 4, command 0x02,
// acknowledge 0x06 and their sum, 0x0C.
TEST_F(BoardFixture, MemoryRoundTripWrapsAt64KiB) {
  auto r = Run(MemWrite(0xFFFE, {0x11, 0x22, 0x33}));
  ASSERT_TRUE(r.reply);
  EXPECT_EQ(r.frame, (Bytes{0x04, 0x02, 0x06, 0x0C}));
  r = Run(MemRead(0xFFFE, 3));
  EXPECT_EQ(r.frame, BuildFrame({0x20, 0x11, 0x22, 0x33}));
  EXPECT_EQ(board.Peek(0x0000), 0x33);
}

// A read reply adds a size byte, the command byte and a checksum to its data, hence count + 3. The
// size byte counts the whole frame, so 252 data bytes give 255, the largest it can hold, and 253
// would need 256.
TEST_F(BoardFixture, ReplyLengthsFollowTheCount) {
  for (int count : {0, 1, 60, 252}) {
    auto r = Run(MemRead(0x0400, count));
    ASSERT_TRUE(r.reply);
    EXPECT_EQ(r.frame.size(), static_cast<std::size_t>(count + 3)) << count;
    EXPECT_EQ(r.frame[0], count + 3);
  }
  // A reply that cannot fit in one frame is refused.
  EXPECT_EQ(Run(MemRead(0x0400, 253)).frame, (Bytes{0x04, 0x20, 0x15, 0x39}));
}

TEST_F(BoardFixture, ConfigurationWriteSwitchesTheLinkAfterItsReply) {
  auto r = Run(MemWrite(0x0000, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(r.reply);
  EXPECT_EQ(r.rateAfter, 1250000);
  EXPECT_EQ(board.Rate(), 115200);  // the host switches once the reply is out
  // A rateAfter of 0 means the link keeps its rate. Address 0x0000 still holds 0x80 here, so it is
  // a write covering that byte that asks for the switch, not the stored value.
  EXPECT_EQ(Run(MemWrite(0x0001, {0x40})).rateAfter, 0);
  EXPECT_EQ(Run(MemWrite(0x0000, {0x00})).rateAfter, 0);
}

// In order: no payload, a lone zero, a memory write cut off inside its address, a read without its
// count, a send one byte short, and the unknown command 0x33.
TEST_F(BoardFixture, MalformedAndUnknownCommandsGetNoReply) {
  for (const Bytes& f :
       {BuildFrame({}), BuildFrame({0x00}), BuildFrame({0x00, 0x02, 0x00}),
        BuildFrame({0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x04}),
        BuildFrame({0x0E, 0x00, 0x04, 0x00, 0x03, 0x00}), BuildFrame({0x33, 0x00, 0x00})}) {
    EXPECT_FALSE(Run(f).reply) << f.size();
  }
}

TEST_F(BoardFixture, ServoSendStoresTheAnswerOnlyWhenTheServoHeardIt) {
  Run(MemWrite(0x0300, {0xE0, 0x00, 0x00, 0x00}));
  // The fill makes an untouched reply area recognisable: 0xFF still there means that nothing was
  // stored.
  Run(MemWrite(0x0400, Bytes(128, 0xFF)));
  // None of these bus speed bytes selects the servo's speed index 1; 0x20 below does. The refusal
  // carries 0x15 where the acknowledge 0x06 would be, and comes only after the bus timeout.
  for (std::uint8_t busByte : {0x00, 0x40, 0x60}) {
    Run(MemWrite(0x0001, {busByte}));
    auto r = Run(BuildFrame({0x0E, 0x00, 0x04, 0x00, 0x03, 0x00, 0x04}));
    EXPECT_EQ(r.frame, (Bytes{0x04, 0x0E, 0x15, 0x27})) << int(busByte);
    EXPECT_EQ(r.delay, BusTimeout(false));
    EXPECT_EQ(board.Peek(0x0400), 0xFF);
  }
  Run(MemWrite(0x0001, {0x20}));
  auto r = Run(BuildFrame({0x0E, 0x00, 0x04, 0x00, 0x03, 0x00, 0x04}));
  EXPECT_EQ(r.frame, (Bytes{0x04, 0x0E, 0x06, 0x18}));
  // 0xE0 plus ID 7. The answer is one byte long, so the fill at 0x0401 must survive.
  EXPECT_EQ(board.Peek(0x0400), 0xE7);
  EXPECT_EQ(board.Peek(0x0401), 0xFF);
}

TEST(ServoModel, DefaultRomCarriesTheSpeedCodeAndVariedContent) {
  for (int s = 0; s < kSpeedCount; ++s) {
    const auto rom = DefaultRom(s);
    EXPECT_EQ(SpeedIndexOfRom(rom), s);
    EXPECT_EQ(rom[26], 0x00);
    EXPECT_EQ(rom[27], (std::array<int, 3>{0x0A, 0x01, 0x00}[s]));
  }
  const auto rom = DefaultRom(0);
  int changes = 0;
  // Counts neighbouring bytes that differ. A nearly uniform image would hide bytes that were
  // shifted or swapped in a transfer.
  for (std::size_t i = 1; i < rom.size(); ++i) changes += rom[i] != rom[i - 1];
  EXPECT_GT(changes, 40);
}

struct ServoCase {
  // Becomes the test's name suffix, so it must be unique and made of letters and digits.
  const char* name;
  Bytes command;
  bool answered;
  // Compared only when answered is true.
  Bytes answer;
};

class ServoCommands : public ::testing::TestWithParam<ServoCase> {};

TEST_P(ServoCommands, AnswerAndEffect) {
  ServoState servo{5, 2, DefaultRom(2), 7500, true};
  const auto& c = GetParam();
  auto a = ServoHear(servo, c.command, 2, {});
  EXPECT_EQ(a.answered, c.answered);
  if (c.answered) {
    EXPECT_EQ(a.bytes, c.answer);
  }
  // A command that goes unanswered must not have changed the servo either.
  if (!c.answered) {
    EXPECT_EQ(servo.id, 5);
    EXPECT_EQ(servo.position, 7500);
  }
}

// The servo has ID 5, and addressed commands carry the ID in their low five bits: 0x85 reaches it,
// while 0x86 and 0xA4 name servos 6 and 4. The ID write 0xFF is not addressed; its low bits are
// the new ID, 31.
INSTANTIATE_TEST_SUITE_P(
    Table, ServoCommands,
    ::testing::Values(ServoCase{"IdRead", {0xE0, 0x00, 0x00, 0x00}, true, {0xE5}},
                      ServoCase{"IdWriteTakesAnyId", {0xFF, 0x01, 0x01, 0x01}, true, {0xFF}},
                      ServoCase{"Position", {0x85, 0x3A, 0x4C}, true, {0x85, 0x3A, 0x4C}},
                      ServoCase{"PositionOtherId", {0x86, 0x3A, 0x4C}, false, {}},
                      ServoCase{"RomReadOtherId", {0xA4, 0x00}, false, {}},
                      ServoCase{"IdReadWrongLength", {0xE0, 0x00, 0x00}, false, {}},
                      ServoCase{"Garbage", {0x12, 0x34}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServoModel, RomReadWriteAndSpeedChange) {
  ServoState servo{3, 0, DefaultRom(0), 7500, true};
  auto read = ServoHear(servo, {0xA3, 0x00}, 0, {});
  // Two leading bytes, then the 58 bytes of the image.
  ASSERT_EQ(read.bytes.size(), 60u);
  EXPECT_EQ(Bytes(read.bytes.begin() + 2, read.bytes.end()),
            Bytes(servo.rom.begin(), servo.rom.end()));

  auto image = servo.rom;
  image[0] = 0x0C;
  SetRomSpeed(image, 1);
  Bytes write = {0xC3, 0x00};
  write.insert(write.end(), image.begin(), image.end());
  // The write is still answered at the old speed, index 0. The new one holds from the next command
  // on, so the ID read at index 0 below goes unheard.
  EXPECT_TRUE(ServoHear(servo, write, 0, {}).answered);
  EXPECT_EQ(servo.rom, image);
  EXPECT_EQ(servo.speedIndex, 1);
  EXPECT_FALSE(ServoHear(servo, {0xE0, 0, 0, 0}, 0, {}).answered);

  image[27] = 0x07;  // no such speed code: stored, speed kept
  std::copy(image.begin(), image.end(), write.begin() + 2);
  EXPECT_TRUE(ServoHear(servo, write, 1, {}).answered);
  EXPECT_EQ(servo.rom[27], 0x07);
  EXPECT_EQ(servo.speedIndex, 1);
}

// Two servos on one bus: every command without an address reaches both at their shared speed,
// answers sent together are ANDed on the wire, and an addressed one reaches only its servo.
TEST(ServoModel, ServosSideBySideShareWhatTheyHear) {
  ServoState first{1, 0, DefaultRom(0), 7500, true};
  ServoState beside{0, 0, DefaultRom(0), 7500, true};
  // Makes the two images differ, so that a merged ROM answer can be told from a single one.
  beside.rom[0] = 0x03;
  first.others = {beside};

  EXPECT_EQ(ServoHear(first, {0xE0, 0, 0, 0}, 0, {}).bytes, Bytes{0xE0});  // E1 & E0
  const ServoAnswer alone = ServoHear(first, {0xA1, 0x00}, 0, {});
  EXPECT_EQ(Bytes(alone.bytes.begin() + 2, alone.bytes.end()),
            Bytes(first.rom.begin(), first.rom.end()));

  // Both servos take ID 2, so the ROM read addressed to 2 now reaches both and their images come
  // back ANDed.
  EXPECT_TRUE(ServoHear(first, {0xE2, 0x01, 0x01, 0x01}, 0, {}).answered);
  EXPECT_EQ(first.id, 2);
  EXPECT_EQ(first.others[0].id, 2);
  const ServoAnswer merged = ServoHear(first, {0xA2, 0x00}, 0, {});
  EXPECT_EQ(merged.bytes[2], first.rom[0] & 0x03);

  // At another speed only the servo listening there hears.
  first.others[0].speedIndex = 1;
  EXPECT_TRUE(ServoHear(first, {0xE4, 0x01, 0x01, 0x01}, 1, {}).answered);
  EXPECT_EQ(first.id, 2);
  EXPECT_EQ(first.others[0].id, 4);
  // An absent first servo must not silence the ones beside it.
  first.present = false;
  EXPECT_EQ(ServoHear(first, {0xE0, 0, 0, 0}, 1, {}).bytes, Bytes{0xE4});
}

}  // namespace
}  // namespace palvek::sim
