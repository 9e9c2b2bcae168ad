#include "servo/Failures.h"

#include <algorithm>

#include "board/BoardLink.h"
#include "servo/FailureTexts.h"
#include "servo/SpeedTable.h"

namespace palvek {

namespace {

bool Answered(const Exchange& exchange) {
  return exchange.BoardAnswered();
}

// A reply that did not come whole and good: it says nothing of what the board or servo did.
bool Disturbed(const Exchange& exchange) {
  using V = Exchange::Verdict;
  return exchange.verdict == V::Silent || exchange.verdict == V::Short ||
         exchange.verdict == V::BadChecksum;
}

FailureOutcome Outcome(Failure failure, std::string message) {
  FailureOutcome outcome;
  outcome.failure = failure;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace

bool PortFailed(Failure failure) {
  return failure == Failure::LineLost || failure == Failure::LineError ||
         failure == Failure::RateRefused;
}

std::optional<ServoLeft> WriteLeft(const OperationResult& write) {
  // A servo that changed while the question was open is not the one found: what it holds is
  // what the check heard, which says so itself.
  if (write.ok() || write.changed || write.found.id < 0 || write.wanted.id < 0) return std::nullopt;
  using Written = OperationResult::Written;
  ServoLeft left;
  left.written = write.written;
  left.found = write.found;
  left.wanted = write.wanted;
  switch (write.written) {
    case Written::Nothing:
      left.now = write.found;
      left.romWritten = false;
      break;
    case Written::IdSent:
      left.now = {write.found.id == write.wanted.id ? write.wanted.id : -1, write.found.speedIndex};
      left.romWritten = false;
      break;
    case Written::Id:
      left.now = {write.wanted.id, write.found.speedIndex};
      left.romWritten = false;
      break;
    case Written::RomSent:
      left.now = {write.wanted.id,
                  write.found.speedIndex == write.wanted.speedIndex ? write.found.speedIndex : -1};
      break;
    case Written::Rom:
      left.now = write.wanted;
      left.romWritten = true;
      break;
  }
  return left;
}

Failure OperationFailure(const OperationResult& result, const DeviceGoneProbe& deviceGone) {
  if (result.lineLost) return Failure::LineLost;
  if (!result.error.empty()) {
    if (deviceGone && deviceGone()) return Failure::LineLost;
    return result.refusedRate ? Failure::RateRefused : Failure::LineError;
  }
  return ReadOrWriteFailure(result);
}

Failure ReadOrWriteFailure(const OperationResult& result) {
  if (result.portClosed) return Failure::PortClosed;
  const std::vector<Exchange>& exchanges = result.exchanges;
  if (std::none_of(exchanges.begin(), exchanges.end(), Answered)) return Failure::NoBoard;
  using Stage = OperationResult::Stage;
  switch (result.stage) {
    case Stage::StartUp:
      // A board that answered a probe is sent its configuration at once: this one did not take it.
      return Failure::BoardStartFailed;
    case Stage::Recheck:
      // A servo that no longer answers is one of the changes asked about; a board that no
      // longer answers is the board's.
      return exchanges.back().BoardAnswered() ? Failure::ServoChanged : Failure::BoardStopped;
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
  // The board took the last position command and answered its send, only not with its
  // acknowledge: it sent the command, and no servo with that ID answered at the present bus
  // speed. What went before (the probe of a link out of step, positions since replaced) does
  // not change that.
  const std::vector<Exchange>& exchanges = move.exchanges;
  const std::size_t n = exchanges.size();
  const bool servoSilent = n >= 2 && exchanges[n - 1].command == board::kServoSendCommand &&
                           exchanges[n - 1].verdict == Exchange::Verdict::Declined &&
                           exchanges[n - 2].command == board::kMemWriteCommand &&
                           exchanges[n - 2].verdict == Exchange::Verdict::Accepted;
  return servoSilent ? Failure::MoveServoSilent : Failure::MoveNotAnswered;
}

FailureOutcome OperationOutcome(const OperationResult& result, Language language,
                                const DeviceGoneProbe& deviceGone) {
  const Failure failure = OperationFailure(result, deviceGone);
  FailureOutcome outcome =
      failure == Failure::LineError ? Outcome(failure, LineErrorText(result.error, language))
      : failure == Failure::RateRefused
          ? Outcome(failure, RateRefusedText(*result.refusedRate, language))
      : failure == Failure::ServoChanged && result.changed
          ? Outcome(failure, ServoChangedText(*result.changed, language, ReadNamed::Command))
          : Outcome(failure, FailureMessage(failure, language, result.stepLabel.Text(language)));
  outcome.left = WriteLeft(result);
  if (outcome.left) {
    outcome.message = JoinSentences(
        outcome.message, ServoLeftText(*outcome.left, language, ReadNamed::Command), language);
  }
  return outcome;
}

std::optional<FailureOutcome> CheckOutcome(const OperationResult& check, int id, int speedIndex,
                                           Language language, const DeviceGoneProbe& deviceGone) {
  if (check.ok() && check.id == id && check.speedIndex == speedIndex) return std::nullopt;
  if (!check.ok()) {
    const FailureOutcome failed = OperationOutcome(check, language, deviceGone);
    if (PortFailed(failed.failure)) return failed;
    // Only a search the board answered throughout says that no servo holds what was written: a
    // reply that did not come whole may have been the very one the servo answered.
    const auto disturbed = std::find_if(check.exchanges.begin(), check.exchanges.end(), Disturbed);
    if (failed.failure != Failure::NoServo || disturbed != check.exchanges.end()) {
      const std::string why = disturbed != check.exchanges.end()
                                  ? DisturbedReplyText(disturbed->verdict, language)
                                  : FailureText(failed.failure, language, ReadNamed::Command);
      return Outcome(Failure::VerifyNotMade,
                     VerifyNotMadeText(id, SpeedName(speedIndex), why, language));
    }
  }
  // Found no servo, or another one: either way the servo does not hold what was written.
  return Outcome(Failure::VerifyMismatch,
                 VerifyMismatchText(id, SpeedName(speedIndex), check.ok() ? check.id : -1,
                                    SpeedName(check.speedIndex), language));
}

std::optional<FailureOutcome> MoveOutcome(const MoveResult& move, Language language) {
  // Every word of a move names the servo it was for, as a default ID may not be the one meant.
  const std::string servo = "ID " + std::to_string(move.id) + ": ";
  if (move.lineLost)
    return Outcome(Failure::LineLost, servo + FailureMessage(Failure::LineLost, language, ""));
  if (move.ok()) return std::nullopt;
  // A board that would not take the bus speed never got the position command at all.
  const Failure failure = move.moved ? MoveFailure(*move.moved) : Failure::MoveNotAnswered;
  if (failure == Failure::MoveServoSilent)
    return Outcome(failure, MoveServoSilentText(move.id, move.everySpeed, language));
  return Outcome(failure, servo + FailureMessage(failure, language, ""));
}

}  // namespace palvek
