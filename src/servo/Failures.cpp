#include "servo/Failures.h"

#include <algorithm>

#include "board/BoardLink.h"

namespace palvek {

namespace {

bool Answered(const Exchange& exchange) {
  return exchange.BoardAnswered();
}

}  // namespace

Failure ReadOrWriteFailure(const OperationResult& result) {
  if (result.portClosed) return Failure::PortClosed;
  const std::vector<Exchange>& exchanges = result.exchanges;
  if (std::none_of(exchanges.begin(), exchanges.end(), Answered)) return Failure::NoBoard;
  using Stage = OperationResult::Stage;
  switch (result.stage) {
    case Stage::StartUp:
      // A board that answered a probe is sent its configuration at once: this one did not take it.
      return Failure::BoardStartFailed;
    case Stage::Write:
      return Failure::WriteIncomplete;
    case Stage::Finish:
      return Failure::BusSpeedNotSwitched;
    case Stage::Search:
      break;
  }
  // Board memory writes only need the board; an unanswered one ended the search early.
  const Exchange& last = exchanges.back();
  if (last.command == board::kMemWriteCommand && !last.BoardAnswered())
    return Failure::BoardStopped;
  return Failure::NoServo;
}

Failure MoveFailure(const OperationResult& move) {
  // The board took every frame and answered the send, only not with its acknowledge: it sent
  // the command, and no servo with that ID answered at the present bus speed.
  const std::vector<Exchange>& exchanges = move.exchanges;
  const bool servoSilent =
      !exchanges.empty() && exchanges.back().command == board::kServoSendCommand &&
      exchanges.back().verdict == Exchange::Verdict::Declined &&
      std::all_of(exchanges.begin(), exchanges.end() - 1,
                  [](const Exchange& e) { return e.verdict == Exchange::Verdict::Accepted; });
  return servoSilent ? Failure::MoveServoSilent : Failure::MoveNotAnswered;
}

}  // namespace palvek
