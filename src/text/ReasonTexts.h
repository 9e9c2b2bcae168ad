// Why a read, a write or a move failed, what to check, and what a write that stopped part-way
// left its servo with, in Japanese and in English. Which text a failure takes, and the values
// that go into it (speed names, rates, IDs), are decided by the operations above this layer.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/Language.h"

namespace palvek {

enum class ReasonText {
  // One per way an operation fails.
  PortClosed,
  NoBoard,
  BoardStartFailed,
  NoServo,
  BoardStopped,
  ServoChanged,
  WriteIncomplete,      // what the servo was left with follows (Left...)
  BusSpeedNotSwitched,  // {0}: CheckWithRead or CheckWithReadButton
  VerifyMismatch,
  VerifyNotMade,  // {0}: CheckWithRead or CheckWithReadButton
  MoveNotAnswered,
  MoveNotAnsweredButton,  // the same, where a read is started with the Read button
  LineLost,
  LineError,
  RateRefused,  // {0}: RatesAdvice

  // What completes them.
  CheckWithRead,
  CheckWithReadButton,
  RatesAdvice,
  NoServoOtherSpeeds,  // after NoServo: the search reaches the board's three bus speeds only
  AtStep,              // {0}: the reason, {1}: the step the operation stopped at
  LineErrorDetail,     // {0}: the serial component's own words

  // What the port's driver did with a bit rate the board needs.
  AdapterDriver,
  AdapterDriverNamed,  // {0}: the adapter, as the system describes it
  DriverRefused,       // {0}: AdapterDriver..., {1}: the rate asked for, grouped
  DriverOtherRate,     // {0}: AdapterDriver..., {1}: the rate asked for, {2}: the rate it made

  // The check read after a write: {0} {1} the ID and speed written.
  VerifyNoAnswer,
  VerifyOtherAnswer,     // {2} {3}: the ID and speed that answered
  VerifyNotMadeBecause,  // {2}: why, ended as a sentence
  ReplyCutShort,
  ReplyBadChecksum,
  ReplyMissing,

  // A write that asked again just before writing: {0} the speed, {1} the ID found.
  ServoSilentBeforeWrite,  // {2}: WriteAgain or WriteAgainButton
  ServoOtherBeforeWrite,   // {2}: the ID that answered, {3}: WriteAgain or WriteAgainButton
  WriteAgain,
  WriteAgainButton,

  // A move the board sent that no servo answered: {0} SilentServoNamed or SilentServoUnnamed.
  MoveSilentEverySpeed,
  MoveSilentPresentSpeed,
  SilentServoUnnamed,
  SilentServoNamed,  // {0}: its ID

  // What a write that failed left its servo with. Servos are named "ID 3", or as EitherOf two.
  LeftNothing,  // {0}: the servo found, {1}: its speed
  LeftIdSent,   // {0}: the servo now, {1}: its old speed
  LeftId,       // {0}: the new ID, {1}: the old speed
  LeftRomSent,  // {0}: the new ID, {1}: the speed now
  LeftRom,      // {0}: the new ID, {1}: the new speed
  EitherOf,     // {0}, {1}: the two it may be
  FinishWrite,  // {0}: the ID to give, {1}: the speed to give
  FinishWriteButton,
};

// The text in language, with values in its gaps.
std::string Text(ReasonText text, Language language,
                 std::initializer_list<std::string_view> values = {});

}  // namespace palvek
