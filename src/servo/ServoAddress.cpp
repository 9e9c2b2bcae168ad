#include "servo/ServoAddress.h"

#include "board/ReceiveTimeout.h"

namespace palvek {

std::optional<bool> ServoAnswersAt(ServoOperations& ops, int id, int speedIndex) {
  ServoCommands& commands = ops.Commands();
  if (!commands.PlaceRomRead(id) || !commands.SetBusSpeed(speedIndex) || !commands.ClearBusReply())
    return std::nullopt;
  // The board waits for the servo's answer before it replies to the send.
  ReceiveTimeoutScope slow(ops.Board().Comm(), kSlowTimeout);
  // The board acknowledges the send only when the servo answered it. A board that acknowledged
  // without an answer would make a servo look present: that only asks for one more unplugging.
  const bool answered = ops.Board().SendToServo(servo::kRomReadSize);
  slow.Restore();
  if (answered) return true;
  // No acknowledge says nothing unless the board is still there to give one: a board that
  // stopped would otherwise pass every servo for gone.
  Bytes reply;
  if (!ops.Board().MemRead(reply, board::kBusSpeedAddress, 1)) return std::nullopt;
  return false;
}

}  // namespace palvek
