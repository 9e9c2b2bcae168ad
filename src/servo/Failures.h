// Why a read, a write or a move did not succeed, told from its result: the stage it stood at and
// the records of its exchanges. These rules live here only; the desktop program's reason line,
// palvekctl's texts, JSON reasons and exit statuses all start from what they return.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "text/Language.h"
#include "servo/MoveServo.h"
#include "servo/ServoOperations.h"

namespace palvek {

// Why an operation failed, as far as can be told from what went over the line.
enum class Failure {
  PortClosed,           // no port was open (only the desktop program can start one so)
  NoBoard,              // no answer at any line rate
  BoardStartFailed,     // answered the probe, refused the start-up configuration
  NoServo,              // board fine, no servo at any bus speed
  BoardStopped,         // the board stopped answering part-way
  ServoChanged,         // a write asked again just before writing, and another servo or none
                        // answered: nothing written
  WriteIncomplete,      // the servo was found, the write stopped at a step
  BusSpeedNotSwitched,  // written, but the board did not take the new bus speed afterwards
  VerifyMismatch,       // the servo answered the check read with other values, or none did
  VerifyNotMade,        // written, but the board's replies to the check read were disturbed
  MoveNotAnswered,      // the board did not take the position command
  MoveServoSilent,      // the board sent it, but no servo with that ID answered
  LineLost,             // the port's device went away or failed while in use
  LineError,            // the serial component raised (a refused timeout, ...) on a port whose
                        // device was still there
  RateRefused,          // the port's driver did not take a bit rate the board needs
};

// What a write that did not succeed left its servo with, told from how far it got. The servo
// takes its new ID at the ID write and its new speed at the ROM write; what is not known is
// given as either of the two.
struct ServoLeft {
  OperationResult::Written written = OperationResult::Written::Nothing;
  ServoSetting found;   // the servo as the write found it
  ServoSetting wanted;  // what the write was to give it
  // What it answers to now: -1 where it is either the found or the wanted one, not known which.
  ServoSetting now;
  std::optional<bool> romWritten;  // nothing: the ROM write went out unconfirmed
};

// Nothing for a read, and for a write that never found its servo, found another in its place
// after the question, or succeeded.
std::optional<ServoLeft> WriteLeft(const OperationResult& write);

// Asked only after the serial component raised: whether the port's device went away with it.
// A refused rate or timeout on a device that vanished at that moment is the same loss as a read
// that could not be made. Empty: not asked, the error stands.
using DeviceGoneProbe = std::function<bool()>;

// Why a read or a write failed, in the one order every front end tells it: the port's device
// lost, then the serial component's error, then where it stood and what the board answered.
Failure OperationFailure(const OperationResult& result, const DeviceGoneProbe& deviceGone = {});

// A read or a write that failed with no serial error and its port still there.
Failure ReadOrWriteFailure(const OperationResult& result);

// A move that was not done: move is what MovePosition returned.
Failure MoveFailure(const OperationResult& move);

// Whether the port itself failed under the operation (its device lost, the serial component
// raised, a bit rate refused), rather than the board or the servo.
bool PortFailed(Failure failure);

// A failure as palvekctl ends on it, or reports a servo of its assign run that was not given
// its ID.
struct FailureOutcome {
  Failure failure = Failure::NoServo;
  std::string message;  // palvekctl's words, with the step the operation stopped at
  // A write that had found its servo: what it left the servo with (the message says it too).
  std::optional<ServoLeft> left;
};

// A read or a write that failed (result.ok() is false).
FailureOutcome OperationOutcome(const OperationResult& result, Language language,
                                const DeviceGoneProbe& deviceGone = {});

// The check read after a write of id and speedIndex: its port or line failed, the board's replies
// to it came disturbed (cut short, with a wrong checksum, or not at all) so that it could not be
// made, or it did not find the servo with them. Nothing when it did.
std::optional<FailureOutcome> CheckOutcome(const OperationResult& check, int id, int speedIndex,
                                           Language language,
                                           const DeviceGoneProbe& deviceGone = {});

// A move whose port's device went away, or that was not done. Nothing when the servo took the
// position.
std::optional<FailureOutcome> MoveOutcome(const MoveResult& move, Language language);

}  // namespace palvek
