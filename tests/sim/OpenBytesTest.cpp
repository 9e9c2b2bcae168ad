// The conformance mode: a board with its open bytes varied next to a plain one, fed the same
// frames. Every byte the documentation defines must stay as the plain board has it; every byte
// it leaves open must take many values, among them the ones a careless check would look for.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Requests.h"
#include "sim/BoardModel.h"
#include "sim/FaultTable.h"
#include "sim/Frames.h"
#include "sim/OpenBytes.h"
#include "sim/ServoModel.h"

namespace palvek::sim {
namespace {

using test::MemRead;
using test::MemWrite;
using test::Send;

constexpr int kServoId = 9;
constexpr int kServoSpeed = 1;
constexpr int kRounds = 150;

// The open bytes seen, each a set of the values it took.
struct Seen {
  std::set<int> sizeByte, byte1, writeByte2, refusalByte2, romLead0, romLead1, idHighBits,
      otherAnswers;
};

struct Twins {
  explicit Twins(std::uint32_t seed) : openBytes(seed) {}

  // One frame to both boards. Checks what holds for any reply; returns the plain reply and the
  // varied one.
  std::pair<Bytes, Bytes> Exchange(const Bytes& frame) {
    const BoardResult p = plain.Execute(frame, plainServo, plainFaults, {});
    const BoardResult v = varied.Execute(frame, variedServo, variedFaults, {}, &openBytes);
    EXPECT_EQ(v.reply, p.reply);
    EXPECT_EQ(v.frame.size(), p.frame.size()) << "the length is documented";
    EXPECT_EQ(v.delay, p.delay);
    EXPECT_EQ(v.rateAfter, p.rateAfter);
    if (!v.reply || v.frame.size() < 4) return {p.frame, v.frame};
    EXPECT_EQ(v.frame.back(), Checksum(v.frame, v.frame.size() - 1)) << "still a valid frame";
    const int command = CommandOf(frame);
    seen.sizeByte.insert(v.frame[0]);
    seen.byte1.insert(v.frame[1]);
    if (command == kMemWrite) seen.writeByte2.insert(v.frame[2]);
    if (command == kServoSend) {
      EXPECT_EQ(v.frame[2] == kAck, p.frame[2] == kAck) << "the acknowledge is documented";
      if (p.frame[2] != kAck) seen.refusalByte2.insert(v.frame[2]);
    }
    transcript.push_back(v.frame);
    return {p.frame, v.frame};
  }

  // A memory read on both boards: the plain data bytes and the varied ones.
  std::pair<Bytes, Bytes> Fetch(int address, int count) {
    const auto [p, v] = Exchange(MemRead(address, count));
    return {Bytes(p.begin() + 2, p.end() - 1), Bytes(v.begin() + 2, v.end() - 1)};
  }

  // Places a servo command, fills the reply area and sends the command at `busSpeed`.
  void ServoExchange(const Bytes& command, int busSpeed) {
    Exchange(MemWrite(0x0300, command));
    Exchange(MemWrite(0x0001, {kBusSpeedBytes[static_cast<std::size_t>(busSpeed)]}));
    Exchange(MemWrite(0x0400, Bytes(128, 0xFF)));
    Exchange(Send(static_cast<int>(command.size())));
  }

  // The frames of a start-up, a search with one miss, a write of the same ID and speed, a move.
  void Round() {
    const auto [plainProbe, variedProbe] = Fetch(0x0000, 2);
    EXPECT_EQ(variedProbe, plainProbe) << "a memory read's data bytes are documented";
    Exchange(MemWrite(0x0000, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    ServoExchange({0xE0, 0x00, 0x00, 0x00}, (kServoSpeed + 1) % kSpeedCount);  // nobody hears it
    ServoExchange({0xE0, 0x00, 0x00, 0x00}, kServoSpeed);
    const auto [plainId, variedId] = Fetch(0x0400, 1);
    EXPECT_EQ(variedId[0] & 0x1F, kServoId) << "the ID's low five bits are documented";
    EXPECT_EQ(variedId[0] & 0x1F, plainId[0] & 0x1F);
    seen.idHighBits.insert(variedId[0] & 0xE0);

    ServoExchange({0xE0 + kServoId, 0x01, 0x01, 0x01}, kServoSpeed);
    seen.otherAnswers.insert(varied.Peek(0x0400));

    ServoExchange({0xA0 + kServoId, 0x00}, kServoSpeed);
    const auto [plainRom, variedRom] = Fetch(0x0400, 60);
    EXPECT_EQ(Bytes(variedRom.begin() + 2, variedRom.end()),
              Bytes(plainRom.begin() + 2, plainRom.end()))
        << "the 58 image bytes are documented";
    seen.romLead0.insert(variedRom[0]);
    seen.romLead1.insert(variedRom[1]);

    Bytes romWrite = {0xC0 + kServoId, 0x00};
    romWrite.insert(romWrite.end(), plainServo.rom.begin(), plainServo.rom.end());
    ServoExchange(romWrite, kServoSpeed);
    ServoExchange({0x80 + kServoId, 0x3A, 0x4C}, kServoSpeed);
    seen.otherAnswers.insert(varied.Peek(0x0400));
  }

  BoardModel plain{115200}, varied{115200};
  ServoState plainServo{kServoId, kServoSpeed, DefaultRom(kServoSpeed), 7500, true};
  ServoState variedServo = plainServo;
  FaultTable plainFaults, variedFaults;
  OpenBytes openBytes;
  Seen seen;
  std::vector<Bytes> transcript;  // the varied replies in order
};

bool Has(const std::set<int>& values, std::initializer_list<int> wanted) {
  for (int w : wanted)
    if (values.count(w) == 0) return false;
  return true;
}

TEST(OpenBytes, EveryOpenByteVariesAndNoDocumentedOneDoes) {
  Twins twins(20261217);
  for (int i = 0; i < kRounds && !testing::Test::HasFailure(); ++i) twins.Round();
  // Both servos went through the same commands and ended alike.
  EXPECT_EQ(twins.variedServo.rom, twins.plainServo.rom);
  EXPECT_EQ(twins.variedServo.id, twins.plainServo.id);
  EXPECT_EQ(twins.variedServo.position, twins.plainServo.position);

  struct Case {
    const char* what;
    const std::set<int>& values;
    std::size_t atLeast;
    std::initializer_list<int> among;  // the echo or verdict a check could wrongly wait for
  };
  const Seen& s = twins.seen;
  const Case cases[] = {
      {"size byte", s.sizeByte, 100, {0x04, 0x05, 0x3F, kNak, kAck}},
      {"byte 1", s.byte1, 100, {kMemWrite, kMemRead, kServoSend, kNak, kAck}},
      {"memory write byte 2", s.writeByte2, 100, {kAck, kNak, 0x00}},
      {"refused send byte 2", s.refusalByte2, 20, {kNak, 0x00, 0xFF}},
      {"first byte before the ROM image", s.romLead0, 20, {0xA0 + kServoId, kNak}},
      {"second byte before the ROM image", s.romLead1, 20, {0x00, kNak}},
      {"high bits of the ID answer", s.idHighBits, 8, {0xE0, 0x00}},
      {"answers nothing examines", s.otherAnswers, 20, {0xE0 + kServoId, 0x80 + kServoId}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(c.values.size(), c.atLeast);
    EXPECT_TRUE(Has(c.values, c.among)) << testing::PrintToString(c.values);
  }
  EXPECT_EQ(s.refusalByte2.count(kAck), 0u) << "a refusal never looks like an acknowledge";
}

// Asked to, the conformance board acknowledges a send that no servo answered too: its reply area
// keeps the fill, and a refusal a test asks for is still one.
TEST(OpenBytes, ABoardMayAcknowledgeASendNoServoAnswered) {
  OpenBytes openBytes(5, true);
  BoardModel board(115200);
  ServoState nobody;
  nobody.present = false;
  FaultTable faults;
  board.Execute(MemWrite(0x0300, {0xA0, 0x00}), nobody, faults, {}, &openBytes);
  board.Execute(MemWrite(0x0400, Bytes(128, 0xFF)), nobody, faults, {}, &openBytes);
  BoardResult sent = board.Execute(Send(2), nobody, faults, {}, &openBytes);
  ASSERT_EQ(sent.frame.size(), 4u);
  EXPECT_EQ(sent.frame[2], kAck);
  EXPECT_EQ(sent.frame.back(), Checksum(sent.frame, 3));
  for (int address = 0x0400; address < 0x0480; ++address) EXPECT_EQ(board.Peek(address), 0xFF);
  faults.Set(Fault::NonAcknowledge, kServoSend, 1);
  sent = board.Execute(Send(2), nobody, faults, {}, &openBytes);
  ASSERT_EQ(sent.frame.size(), 4u);
  EXPECT_NE(sent.frame[2], kAck);
}

TEST(OpenBytes, TheSameSeedGivesTheSameReplies) {
  const auto transcript = [](std::uint32_t seed) {
    Twins twins(seed);
    for (int i = 0; i < 3; ++i) twins.Round();
    return twins.transcript;
  };
  EXPECT_EQ(transcript(7), transcript(7));
  EXPECT_NE(transcript(7), transcript(8));
}

TEST(OpenBytes, FaultsSpoilAVariedReplyAsTheyWouldAPlainOne) {
  struct Case {
    Fault fault;
    int command;
    std::size_t length;
    bool firstFourValid;  // the first four bytes form a frame with a right checksum
  };
  const Case cases[] = {
      {Fault::WrongChecksum, kMemWrite, 4, false},
      {Fault::ShortByOne, kMemWrite, 3, false},
      {Fault::ExtraBytes, kMemWrite, 6, true},
      {Fault::NonAcknowledge, kServoSend, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    for (std::uint32_t seed = 0; seed < 32; ++seed) {
      Twins twins(seed);
      twins.variedFaults.Set(c.fault, c.command, 1);
      const Bytes frame = c.command == kMemWrite ? MemWrite(0x0300, {0xE0, 0, 0, 0}) : Send(4);
      const BoardResult r =
          twins.varied.Execute(frame, twins.variedServo, twins.variedFaults, {}, &twins.openBytes);
      ASSERT_TRUE(r.reply);
      ASSERT_EQ(r.frame.size(), c.length);
      EXPECT_EQ(r.frame.size() >= 4 && r.frame[3] == Checksum(r.frame, 3), c.firstFourValid);
      if (c.fault == Fault::NonAcknowledge) {
        EXPECT_NE(r.frame[2], kAck);
      }
    }
  }
}

}  // namespace
}  // namespace palvek::sim
