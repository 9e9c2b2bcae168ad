/*
 * Maps the failure enums to the fixed words and exit statuses that scripts rely on. The two
 * ReasonKey overloads cover failed operations and ports that would not open, and some kinds share
 * one word where a script is not told them apart. ExitStatusOf does not go through these words but
 * asks PortFailed, so a new failure kind needs its place in both.
 */
#include "cli/FailureReasons.h"

#include "cli/CliRun.h"

namespace palvek::cli {

const char* ReasonKey(Failure failure) {
  switch (failure) {
    case Failure::NoBoard:
      return "no_board";
    case Failure::BoardStartFailed:
      return "board_start_failed";
    case Failure::NoServo:
      return "no_servo";
    case Failure::BoardStopped:
      return "board_stopped";
    case Failure::ServoChanged:
      return "servo_changed";
    case Failure::WriteIncomplete:
      return "write_incomplete";
    case Failure::BusSpeedNotSwitched:
      return "bus_speed_not_switched";
    case Failure::VerifyMismatch:
      return "verify_mismatch";
    case Failure::VerifyNotMade:
      return "verify_not_made";
    // Both kinds give one key; what tells them apart has to come from the message.
    case Failure::MoveNotAnswered:
    case Failure::MoveServoSilent:
      return "move_not_answered";
    case Failure::LineLost:  // to a script, a port that went away is one more way a line fails
    case Failure::LineError:
      return "line_error";
    case Failure::RateRefused:
      return "rate_refused";
    case Failure::PortClosed:  // palvekctl opens its port before any operation
      return "port_closed";
  }
  // With no default case, a compiler can warn of a kind left out of the switch; a value outside
  // the enum ends here.
  return "failed";
}

const char* ReasonKey(OpenFailureKind kind) {
  switch (kind) {
    // A link that only leads round in a loop reaches no device, so it is reported like a missing
    // port.
    case OpenFailureKind::Absent:
    case OpenFailureKind::LinkLoop:
      return "port_absent";
    case OpenFailureKind::Busy:
      return "port_busy";
    case OpenFailureKind::Denied:
      return "port_denied";
    case OpenFailureKind::Refused:
      return "port_refused";
    case OpenFailureKind::Unusable:
    case OpenFailureKind::NotSerial:
    case OpenFailureKind::OwnTerminal:
      return "port_unusable";
  }
  return "port_error";
}

int ExitStatusOf(Failure failure) {
  return PortFailed(failure) ? kExitPortError : kExitFailed;
}

}  // namespace palvek::cli
