// Every misbehaviour of the board and the servo, aimed at one transaction of a read, a write or
// a move. Whatever goes wrong, the operation must end with its outcome, the window enabled, the
// indicator hidden, and the servo's ROM either untouched or carrying exactly the old image with
// the new speed; never anything in between.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "board/MonitorLines.h"
#include "tests/reliability/OperationRig.h"

namespace palvek {
namespace {

using sim::Fault;
using test::OperationRig;

constexpr int kMemWrite = 0x02;
constexpr int kMemRead = 0x20;
constexpr int kSend = 0x0E;

enum class Op { Read, Write, Move };

// One transaction of an operation as the board sees it: its place in the operation's order,
// its command, the receive timeout it runs with, whether its failure fails the operation, and
// whether the board's 0x15 in byte 2 (NonAcknowledge) does. That byte means something only in a
// send's reply: without the acknowledge, no servo answered. In a memory write's reply it is
// never examined, and the simulator's board has then not stored the bytes: that fails the
// operation only where the bytes missing shows by documented means (a fill read back, a command
// the servo does not answer, a board left at its slow rate). A one-byte memory read answered
// with it is a whole reply whose data byte is 0x15, which nothing can tell from a servo's answer.
struct Position {
  const char* name;
  int index;  // 1-based among the operation's transactions
  int command;
  int timeoutMs;
  bool critical;
  bool nonAcknowledgeFails;
};

// A read of a servo found at its first speed; a write keeps going from there. A failed probe
// is not critical on its own: a round at the full timeout follows the quick one.
constexpr Position kReadPositions[] = {
    {"Probe", 1, kMemRead, 100, false, true},
    {"Config", 2, kMemWrite, 500, true, true},       // the board stays at its slow rate
    {"PlaceIdRead", 3, kMemWrite, 500, true, true},  // no command for the servo to answer
    {"BusSpeed", 4, kMemWrite, 500, true, false},    // already the servo's speed
    {"ClearReply", 5, kMemWrite, 500, true, false},  // the servo's answer fills it anyway
    {"SendIdRead", 6, kSend, 2100, true, true},
    {"FetchId", 7, kMemRead, 500, true, false},
};
// Once the write's question is answered, the servo is asked for its ID again: only the ID the
// question named lets the write go on, so a fetch refused as 0x15 (ID 21) ends it unwritten.
constexpr Position kRecheckPositions[] = {
    {"ClearBeforeRecheck", 8, kMemWrite, 500, true, false},
    {"SendRecheck", 9, kSend, 2100, true, true},
    {"FetchRecheck", 10, kMemRead, 500, true, true},
};
constexpr int kLastBeforeIdWrite = 10;
// The ROM image is read twice, over a 0xFF and a 0x00 fill, each read back before its send, and
// written only when both agree.
constexpr Position kWritePositions[] = {
    {"PlaceNewId", 11, kMemWrite, 500, true, true},  // the ID read goes out in its place
    {"ClearBeforeIdWrite", 12, kMemWrite, 500, true, false},
    {"SendNewId", 13, kSend, 2100, true, true},
    {"PlaceRomRead", 14, kMemWrite, 500, true, true},
    {"FillBeforeFirstRomRead", 15, kMemWrite, 500, true, true},
    {"CheckFirstFill", 16, kMemRead, 500, true, true},
    {"SendFirstRomRead", 17, kSend, 2100, true, true},
    {"FetchFirstRom", 18, kMemRead, 500, true, true},
    {"FillBeforeSecondRomRead", 19, kMemWrite, 500, true, true},
    {"CheckSecondFill", 20, kMemRead, 500, true, true},
    {"SendSecondRomRead", 21, kSend, 2100, true, true},
    {"FetchSecondRom", 22, kMemRead, 500, true, true},
    {"PlaceRomWrite", 23, kMemWrite, 500, true, true},  // the ROM read's bytes are no command
    {"SendRomWrite", 24, kSend, 2100, true, true},
    // Not stored, the new bus speed byte cannot be seen missing: the servo is written all the
    // same, and a later read finds it at its new speed.
    {"NewBusSpeed", 25, kMemWrite, 500, true, false},
    {"ClearAfterWrite", 26, kMemWrite, 500, true, false},
    {"FinalFetch", 27, kMemRead, 2100, false, false},  // only shows what the servo left
};
constexpr int kRomWriteSend = 24;
constexpr Position kMovePositions[] = {
    {"PlacePosition", 1, kMemWrite, 500, false, false},
    {"SendPosition", 2, kSend, 2100, false, false},
};
constexpr int kLateReplyMs = 600;  // the simulator's default

struct FaultName {
  Fault fault;
  const char* name;
};
constexpr FaultName kBoardFaults[] = {
    {Fault::Silent, "Silent"},         {Fault::WrongChecksum, "WrongChecksum"},
    {Fault::ShortByOne, "ShortByOne"}, {Fault::ExtraBytes, "ExtraBytes"},
    {Fault::LateReply, "LateReply"},   {Fault::NonAcknowledge, "NonAcknowledge"},
};
constexpr FaultName kServoFaults[] = {
    {Fault::ServoAbsent, "ServoAbsent"},
    {Fault::ServoOtherSpeed, "ServoOtherSpeed"},
};

// Whether the board's misbehaviour makes the transaction fail, by what the program can see.
bool TransactionFails(Fault fault, const Position& at) {
  switch (fault) {
    case Fault::ExtraBytes:  // the reply is whole; the strays are purged by the next one
      return false;
    case Fault::LateReply:
      return at.timeoutMs < kLateReplyMs;
    case Fault::NonAcknowledge:
      return at.nonAcknowledgeFails;
    default:
      return true;
  }
}

struct Case {
  Op op;
  Position at;
  FaultName fault;
  bool expectOk;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  auto add = [&cases](Op op, const Position& at, const FaultName& f) {
    cases.push_back({op, at, f, !(at.critical && TransactionFails(f.fault, at))});
  };
  for (const Position& at : kReadPositions) {
    for (const FaultName& f : kBoardFaults) add(Op::Read, at, f);
    if (at.command == kSend)
      for (const FaultName& f : kServoFaults) add(Op::Read, at, f);
  }
  // The read half of a write is the read above; two of its failures show that no write command
  // goes out when the board does not start or no servo answers.
  add(Op::Write, kReadPositions[1], kBoardFaults[0]);
  add(Op::Write, kReadPositions[5], kServoFaults[0]);
  for (const std::span<const Position> positions :
       {std::span<const Position>(kRecheckPositions), std::span<const Position>(kWritePositions)}) {
    for (const Position& at : positions) {
      for (const FaultName& f : kBoardFaults) add(Op::Write, at, f);
      if (at.command == kSend)
        for (const FaultName& f : kServoFaults) add(Op::Write, at, f);
    }
  }
  add(Op::Write, kWritePositions[6], {Fault::PartialRom, "PartialRom"});
  add(Op::Write, kWritePositions[10], {Fault::PartialRom, "PartialRom"});
  for (const Position& at : kMovePositions) {
    for (const FaultName& f : kBoardFaults) add(Op::Move, at, f);
    if (at.command == kSend)
      for (const FaultName& f : kServoFaults) add(Op::Move, at, f);
  }
  return cases;
}

std::string CaseText(const Case& c) {
  const char* op = c.op == Op::Read ? "Read" : c.op == Op::Write ? "Write" : "Move";
  return std::string(op) + "_" + c.at.name + "_" + c.fault.name;
}
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return CaseText(info.param);
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << CaseText(c);
}

class FaultMatrix : public testing::TestWithParam<Case> {
 protected:
  static constexpr int kNewId = 9;
  static constexpr int kNewSpeed = 2;

  // Every transaction waits at most 2100 ms; a write pauses 1.5 s and each operation a little
  // more. Far above that is a hang, not slowness.
  static double HangGuardSeconds(int transactions) { return transactions * 2.1 + 1.5 + 5.0; }

  void CheckFrontEndRestored(const std::string& outcome) {
    EXPECT_TRUE(rig.host.enabled);
    ASSERT_FALSE(rig.journal.empty());
    EXPECT_EQ(rig.journal.back(), "enable:1");
    EXPECT_FALSE(rig.progress.visible);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    const std::string& text = rig.host.messages[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), outcome);  // a reason line may follow
    ASSERT_FALSE(rig.monitor.lines.empty());
    EXPECT_EQ(rig.monitor.lines.back(), outcome);
  }

  // The fill a position writes before a ROM read, if it is one of those.
  static std::optional<std::uint8_t> RomFillOf(const Position& at) {
    const std::string name = at.name;
    if (name == "FillBeforeFirstRomRead") return 0xFF;
    if (name == "FillBeforeSecondRomRead") return 0x00;
    return std::nullopt;
  }
  // Whether the span a ROM fetch reads holds nothing but `fill` on the board now.
  bool ReplyAreaHolds(std::uint8_t fill) const {
    for (int i = 0; i < 2 + 58; ++i)
      if (rig.link.sim.Memory(0x0400 + i) != fill) return false;
    return true;
  }

  void CheckArmedWhereMeant(const Case& c) {
    ASSERT_TRUE(rig.armed) << "the operation never reached transaction " << c.at.index;
    EXPECT_EQ(rig.armed->command, c.at.command) << SentLine(rig.armed->sent);
  }

  OperationRig rig;
};

TEST_P(FaultMatrix, EndsCleanlyWithTheOutcomeItShould) {
  const Case& c = GetParam();
  const sim::ServoState before = rig.link.sim.Servo();

  if (c.op == Op::Read) {
    rig.ArmFault(c.at.index, c.fault.fault);
    OperationResult result;
    const double seconds = OperationRig::Seconds([&] { result = rig.ops.RunRead(); });
    CheckArmedWhereMeant(c);
    EXPECT_EQ(result.ok(), c.expectOk);
    CheckFrontEndRestored(c.expectOk ? "読取成功" : "読取失敗");
    if (result.ok()) {
      const bool refusedFetch =
          c.fault.fault == Fault::NonAcknowledge && std::string(c.at.name) == "FetchId";
      EXPECT_EQ(result.id, refusedFetch ? (0x15 & 0x1F) : OperationRig::kServoId);
      EXPECT_EQ(result.speedIndex, OperationRig::kServoSpeed);
    }
    EXPECT_EQ(rig.link.sim.Servo().rom, before.rom);
    EXPECT_LT(seconds, HangGuardSeconds(rig.SentSinceArming()));
    return;
  }

  if (c.op == Op::Write) {
    // A fill the board does not store changes nothing when the reply area holds that fill
    // already (an answer to the ID write that, varied, is the fill byte itself): its read-back
    // rightly passes, and the write goes on.
    bool expectOk = c.expectOk;
    const std::optional<std::uint8_t> fill = RomFillOf(c.at);
    rig.AtTransaction(c.at.index, [&] {
      if (fill && c.fault.fault == Fault::NonAcknowledge && ReplyAreaHolds(*fill)) expectOk = true;
      rig.link.sim.SetFault(c.fault.fault, -1, 1);
    });
    OperationResult result;
    const double seconds =
        OperationRig::Seconds([&] { result = rig.ops.RunWrite(kNewId, kNewSpeed); });
    CheckArmedWhereMeant(c);
    EXPECT_EQ(result.ok(), expectOk);
    CheckFrontEndRestored(expectOk ? "書込成功" : "書込失敗");

    auto written = before.rom;
    sim::ServoState after = rig.link.sim.Servo();
    written[26] = 0x00;  // the speed field of 1.25M
    written[27] = 0x00;
    const bool untouched = after.rom == before.rom;
    EXPECT_TRUE(untouched || after.rom == written) << "the ROM was left half written";
    if (result.ok()) {
      EXPECT_EQ(after.rom, written);
    }
    // Nothing can reach the ROM before its write command is sent.
    if (!result.ok() && c.at.index < kRomWriteSend) {
      EXPECT_TRUE(untouched);
    }
    EXPECT_TRUE(after.id == before.id || after.id == kNewId);
    if (!result.ok() && c.at.index <= kLastBeforeIdWrite) {
      EXPECT_EQ(after.id, before.id) << "a write command went out";
    }
    EXPECT_LT(seconds, HangGuardSeconds(rig.SentSinceArming()));
    return;
  }

  // A move reports nothing; it must come back, and the next one must reach the servo.
  ASSERT_TRUE(rig.ops.RunRead().ok());
  rig.ArmFault(c.at.index, c.fault.fault);
  const double seconds =
      OperationRig::Seconds([&] { rig.ops.MovePosition(OperationRig::kServoId, 9000); });
  CheckArmedWhereMeant(c);
  EXPECT_LT(seconds, HangGuardSeconds(2));
  rig.ops.MovePosition(OperationRig::kServoId, 8000);
  EXPECT_EQ(rig.link.sim.Servo().position, 8000);
  EXPECT_EQ(rig.link.sim.Servo().rom, before.rom);
  EXPECT_TRUE(rig.host.enabled);
  EXPECT_FALSE(rig.progress.visible);
}

INSTANTIATE_TEST_SUITE_P(Reliability, FaultMatrix, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace palvek
