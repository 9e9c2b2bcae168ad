// Why a read, a write or a move did not succeed, told from its result: the stage it stood at and
// the records of its exchanges. These rules live here only; the desktop program's reason line,
// palvekctl's texts, JSON reasons and exit statuses all start from what they return.
#pragma once

#include "servo/ServoOperations.h"

namespace palvek {

// Why an operation failed, as far as can be told from what went over the line.
enum class Failure {
  PortClosed,           // no port was open (only the desktop program can start one so)
  NoBoard,              // no answer at any line rate
  BoardStartFailed,     // answered the probe, refused the start-up configuration
  NoServo,              // board fine, no servo at any bus speed
  BoardStopped,         // the board stopped answering part-way
  WriteIncomplete,      // the servo was found, the write stopped at a step
  BusSpeedNotSwitched,  // written, but the board did not take the new bus speed afterwards
  VerifyMismatch,       // the servo answered the check read with other values
  MoveNotAnswered,      // the board did not take the position command
  MoveServoSilent,      // the board sent it, but no servo with that ID answered
  LineLost,             // the port's device went away or failed while in use
};

// A read or a write that failed with no serial error and its port still there.
Failure ReadOrWriteFailure(const OperationResult& result);

// A move that was not done: move is what MovePosition returned.
Failure MoveFailure(const OperationResult& move);

}  // namespace palvek
