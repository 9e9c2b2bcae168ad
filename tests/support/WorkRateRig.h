// A servo behind a board that already runs at the work rate, and the operations over them: the
// rig of the tests that move a servo and look at the commands the board was given. Link with
// palvek_servo, palvek_sim and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "serial/Bytes.h"
#include "servo/ServoCommands.h"
#include "tests/support/ServoRig.h"

namespace palvek::test {

struct WorkRateRig : ServoRig {
  explicit WorkRateRig(int id, int speedIndex, bool present = true)
      : ServoRig(Servo(1250000, id, speedIndex, present)) {}
  // The probe a link out of step sends before the first position on a port opening, done, so
  // that a test sees only the frames of its own positions.
  void ComeInStep() {
    ASSERT_TRUE(ops.Board().ComeInStep());
    link.sim.ClearLog();
    monitor.lines.clear();
  }
  // Commands the board was given in its command area, in order.
  std::vector<Bytes> PlacedCommands() const { return Frames().Placed(); }
  bool Placed(std::uint8_t first) const { return Frames().PlacedStartingWith(first) > 0; }
};

// The position command as the board is given it to send.
inline Bytes PositionAt(int position) {
  return {0x80, servo::PositionHigh(position), servo::PositionLow(position)};
}

}  // namespace palvek::test
