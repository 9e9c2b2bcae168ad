// MoveServo on the simulated board: the speed search's order, and the board's bus speed left as
// it was when no servo took the position or the board refused a speed.
#include <gtest/gtest.h>

#include <vector>

#include "board/BoardLink.h"
#include "servo/Failures.h"
#include "servo/MoveServo.h"
#include "servo/SpeedTable.h"
#include "tests/support/WorkRateRig.h"

namespace palvek {
namespace {

using sim::Fault;
using Rig = test::WorkRateRig;

// The bus speed bytes the board was given, in order.
std::vector<int> BusSpeedsSet(const Rig& rig) {
  std::vector<int> out;
  for (const sim::LogEntry& e : rig.link.HostFrames()) {
    const Bytes& f = e.frame;
    if (f.size() == 8 && f[2] == board::kMemWriteCommand && f[3] == board::kBusSpeedAddress &&
        f[4] == 0x00)
      out.push_back(f[6]);
  }
  return out;
}

TEST(ServoMove, ASearchTriesTheKnownSpeedFirstThenEachOtherUntilTheServoAnswers) {
  Rig rig(6, 2);
  rig.ops.ExpectSpeed(0);  // a wrong hint: one miss
  const MoveResult m = MoveServo(rig.ops, 6, 8000, true);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.speedIndex, 2);
  EXPECT_FALSE(m.everySpeed);
  EXPECT_EQ(BusSpeedsSet(rig), (std::vector<int>{0x00, 0x20, 0x40}));
  EXPECT_EQ(rig.link.sim.Servo().position, 8000);
  EXPECT_EQ(rig.ops.KnownSpeed(), 2) << "the next search starts where this one found the servo";
}

// An ID that is not on the bus must not leave the board at another bus speed than it had: the
// servo that worked before has to go on working without a search.
TEST(ServoMove, ASearchThatFindsNoServoPutsBackTheBoardsBusSpeed) {
  Rig rig(5, 1);
  ASSERT_TRUE(rig.ops.Commands().SetBusSpeed(1));
  const MoveResult missed = MoveServo(rig.ops, 6, 9000, true);
  EXPECT_FALSE(missed.ok());
  EXPECT_TRUE(missed.everySpeed);
  EXPECT_EQ(missed.speedIndex, -1);
  ASSERT_TRUE(missed.moved);
  EXPECT_EQ(MoveFailure(*missed.moved), Failure::MoveServoSilent);
  EXPECT_EQ(rig.link.sim.Memory(board::kBusSpeedAddress), BusSpeedBytes[1]);

  // Without a search the position goes out at the board's speed, which is read back.
  const MoveResult moved = MoveServo(rig.ops, 5, 8000, false);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved.speedIndex, 1);
  EXPECT_FALSE(moved.everySpeed);
  EXPECT_EQ(rig.link.sim.Servo().position, 8000);
}

TEST(ServoMove, ABoardThatRefusesTheBusSpeedIsSentNoPosition) {
  Rig rig(5, 1);
  ASSERT_TRUE(rig.ops.Commands().SetBusSpeed(1));
  rig.link.sim.SetFault(Fault::Silent, board::kMemWriteCommand, 1);
  const MoveResult m = MoveServo(rig.ops, 5, 9000, true);
  EXPECT_FALSE(m.ok());
  EXPECT_FALSE(m.moved) << "nothing went out";
  EXPECT_FALSE(m.everySpeed);
  EXPECT_EQ(rig.link.sim.Servo().position, 7500);
  EXPECT_EQ(rig.link.sim.Memory(board::kBusSpeedAddress), BusSpeedBytes[1]) << "left as it was";
}

}  // namespace
}  // namespace palvek
