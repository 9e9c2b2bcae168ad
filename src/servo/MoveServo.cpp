#include "servo/MoveServo.h"

#include <vector>

#include "board/BoardLink.h"
#include "servo/SpeedTable.h"

namespace palvek {

namespace {

// The bus speed the board sends at now, from its bus speed byte (the speed index in bits 5 and
// 6); -1 when the board does not tell.
int BoardBusSpeed(BoardLink& board) {
  Bytes reply;
  if (!board.MemRead(reply, board::kBusSpeedAddress, 1)) return -1;
  for (int speed = 0; speed < kSpeedCount; ++speed) {
    if ((reply[2] & 0x60) == BusSpeedBytes[static_cast<std::size_t>(speed)]) return speed;
  }
  return -1;
}

void Search(ServoOperations& ops, int id, int position, MoveResult& result,
            const std::function<bool()>& stopRequested) {
  BoardLink& board = ops.Board();
  Bytes before;
  const bool known = board.MemRead(before, board::kBusSpeedAddress, 1);
  const std::vector<int> order = SpeedSearchOrder(ops.KnownSpeed());
  for (const int speed : order) {
    if (stopRequested && stopRequested()) {
      result.stopped = true;
      result.everySpeed = false;
      break;
    }
    result.moved.reset();
    // A board that would not take the bus speed never gets the position command at all.
    if (!ops.Commands().SetBusSpeed(speed)) break;
    result.moved = ops.MovePosition(id, position);
    if (result.ok()) {
      ops.ExpectSpeed(speed);
      result.speedIndex = speed;
      break;
    }
    result.everySpeed = speed == order.back();
  }
  if (known && !result.ok()) {
    Bytes speed{before[2]};
    board.MemWrite(speed, board::kBusSpeedAddress);
  }
}

}  // namespace

MoveResult MoveServo(ServoOperations& ops, int id, int position, bool searchSpeeds,
                     const std::function<bool()>& stopRequested) {
  MoveResult result;
  result.id = id;
  // The search's first frame reads the board's bus speed: out of step, its reply could be the
  // answer to a send a run before this one made.
  if (!ops.Board().ComeInStep()) {
    result.lineLost = ops.Board().LineLost();
    return result;
  }
  if (searchSpeeds) {
    Search(ops, id, position, result, stopRequested);
  } else {
    result.moved = ops.MovePosition(id, position);
  }
  result.lineLost = ops.Board().LineLost();
  if (result.ok() && !result.lineLost && result.speedIndex < 0)
    result.speedIndex = BoardBusSpeed(ops.Board());
  return result;
}

}  // namespace palvek
