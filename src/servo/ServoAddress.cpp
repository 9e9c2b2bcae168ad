#include "servo/ServoAddress.h"

#include <algorithm>

namespace palvek {

namespace {

// A send the board did not acknowledge says that no servo answered, but only when the board is
// still there to say so: one that stopped would otherwise pass every servo for gone.
std::optional<bool> NoAnswerIfTheBoardIsThere(ServoOperations& ops) {
  Bytes reply;
  if (!ops.Board().MemRead(reply, board::kBusSpeedAddress, 1)) return std::nullopt;
  return false;
}

}  // namespace

std::optional<bool> ServoAnswersAt(ServoOperations& ops, int id, int speedIndex) {
  ServoCommands& commands = ops.Commands();
  if (!commands.PlaceRomRead(id) || !commands.SetBusSpeed(speedIndex)) return std::nullopt;
  // The board's acknowledge does not say that the servo answered: a board may give it to every
  // send. What the servo answered is in the reply area, over a fill read back first (a fill that
  // did not take would show an earlier answer). Its image may hold the fill byte anywhere, even
  // everywhere, so an answer that reads as the fill is asked for once more over the other fill;
  // only no servo leaves both in place.
  for (const std::uint8_t fill : {servo::kClearFill, servo::kSecondFill}) {
    if (!ops.FillReplyArea(fill, servo::kRomAnswerSize)) return std::nullopt;
    if (!ops.Board().SendToServo(servo::kRomReadSize)) return NoAnswerIfTheBoardIsThere(ops);
    Bytes image;
    if (!ops.FetchRomAnswer(image)) return std::nullopt;
    if (std::any_of(image.begin(), image.end(), [fill](std::uint8_t b) { return b != fill; }))
      return true;
  }
  return false;
}

}  // namespace palvek
