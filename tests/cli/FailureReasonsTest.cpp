#include <gtest/gtest.h>

#include <string>

#include "cli/CliRun.h"
#include "cli/FailureReasons.h"

namespace palvek::cli {
namespace {

// Scripts read the reason and the exit status, so every failure has both, and only a port that
// failed under the operation ends with the port error's status.
TEST(FailureReasons, EachFailureHasItsReasonAndExitStatus) {
  struct Case {
    Failure failure;
    std::string reason;
    int status;
  };
  const Case cases[] = {
      {Failure::PortClosed, "port_closed", kExitFailed},
      {Failure::NoBoard, "no_board", kExitFailed},
      {Failure::BoardStartFailed, "board_start_failed", kExitFailed},
      {Failure::NoServo, "no_servo", kExitFailed},
      {Failure::BoardStopped, "board_stopped", kExitFailed},
      {Failure::ServoChanged, "servo_changed", kExitFailed},
      {Failure::WriteIncomplete, "write_incomplete", kExitFailed},
      {Failure::BusSpeedNotSwitched, "bus_speed_not_switched", kExitFailed},
      {Failure::VerifyMismatch, "verify_mismatch", kExitFailed},
      {Failure::VerifyNotMade, "verify_not_made", kExitFailed},
      // A script needs only to know that the move was not made, whoever did not answer.
      {Failure::MoveNotAnswered, "move_not_answered", kExitFailed},
      {Failure::MoveServoSilent, "move_not_answered", kExitFailed},
      // A port that went away is one more way a line fails.
      {Failure::LineLost, "line_error", kExitPortError},
      {Failure::LineError, "line_error", kExitPortError},
      {Failure::RateRefused, "rate_refused", kExitPortError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(ReasonKey(c.failure), c.reason);
    EXPECT_EQ(ExitStatusOf(c.failure), c.status);
  }
}

TEST(FailureReasons, EachReasonAPortWillNotOpenHasItsKey) {
  const std::pair<OpenFailureKind, std::string> cases[] = {
      {OpenFailureKind::Absent, "port_absent"},
      {OpenFailureKind::LinkLoop, "port_absent"},
      {OpenFailureKind::Busy, "port_busy"},
      {OpenFailureKind::Denied, "port_denied"},
      {OpenFailureKind::Refused, "port_refused"},
      {OpenFailureKind::Unusable, "port_unusable"},
      {OpenFailureKind::NotSerial, "port_unusable"},
      {OpenFailureKind::OwnTerminal, "port_unusable"},
  };
  for (const auto& [kind, key] : cases) EXPECT_EQ(ReasonKey(kind), key);
}

}  // namespace
}  // namespace palvek::cli
