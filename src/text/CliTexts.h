// What palvekctl says to the person who runs it, in Japanese and in English: its usage, its usage
// errors, the lines of write, move and forget, what it says when stopped, and assign's requests
// and summary. Why a port will not open is text/PortTexts', why an operation failed
// text/ReasonTexts'.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/Language.h"

namespace palvek {

enum class CliText {
  // The usage lines and the line under a usage error.
  Usage,  // {0}: the command lines, the same in both languages
  TryHelp,
  // Usage errors: {0} is what the user typed, with its control characters escaped.
  NoCommand,
  UnknownCommand,
  UnknownOption,
  MissingValue,
  UnexpectedValue,
  Repeated,
  NotForCommand,
  MissingOption,
  MissingPosition,
  ExtraArgument,
  BadId,
  IdOutOfRange,
  BadSpeed,
  BadPort,
  BadPosition,
  BadLanguage,
  BadRange,
  BarePortName,  // {0}: the name given, {1}: the device path tried

  // The port list.
  PortsUnreadable,
  PortsNotPermitted,  // {0}: what would let this user open one

  // Standard output refused what the command printed: {0} why.
  OutputLost,
  OutputClosed,

  // The success lines: {0} the ID, {1} the speed.
  Written,
  AlreadySet,
  Moved,  // {2}: the position
  BusSpeedUnknown,

  // forget.
  NothingRemembered,  // {0}: the port
  StateUnwritable,    // {0}: the file
  ForgotAll,
  ForgotPort,  // {0}: the port

  // A stop request, and what became of the write or the move it stopped.
  FinishingWrite,
  Checking,  // {0} {1}: the ID and speed read back
  StoppedAfterWrite,
  StoppingBeforeWrite,
  StoppedBeforeWrite,
  PuttingBusSpeedBack,  // {0}: the ID the move was for, here and below
  MoveStopped,
  StoppedAfterMove,

  // assign: what the person at the board is asked to do; {0}: the ID.
  AssignConnect,
  AssignDisconnect,
  AssignReconnect,
  AssignAlreadyDone,
  AssignStillThere,
  AssignStopping,
  AssignStoppingAfterWrite,
  // assign: each servo, counted from 1 in {0}.
  AssignGiven,       // {1} {2}: the ID and speed found, {3} {4}: the ID and speed given
  AssignAlreadySet,  // {1} {2}: the ID and speed it has
  AssignNotGiven,    // {1} {2}: the ID and speed found, {3}: the ID, {4}: why
  AssignUnchecked,   // {1}: why
  // assign: the summary's columns and marks, and what became of the range.
  TitleServo,
  TitleOldId,
  TitleOldSpeed,
  TitleNewId,
  TitleNewSpeed,
  AssignUncheckedMark,
  AssignAlreadySetMark,
  AssignNoServo,
  AssignIdsNotGiven,  // {0}: the IDs, as "4-9, 12"
  AssignOneGiven,     // {0}: the ID
  AssignAllGiven,     // {0} {1}: the first and the last ID
};

// The text in language, with values in its gaps.
std::string Text(CliText text, Language language,
                 std::initializer_list<std::string_view> values = {});

}  // namespace palvek
