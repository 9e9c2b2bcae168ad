#include "cli/AssignLoop.h"

#include <exception>

#include "board/ReceiveTimeout.h"
#include "cli/CliRun.h"
#include "cli/FailureReasons.h"
#include "cli/LineLoss.h"
#include "servo/Failures.h"
#include "servo/ServoAddress.h"

namespace palvek::cli {

AssignOutcome AssignLoop::Run(const AssignSettings& settings) {
  outcome_ = {};
  ended_ = false;
  history_ = {};
  int id = settings.from;
  // A stop request ends a look at once, and a write until it sends its ID write.
  host_.stopRequested = [this] { return person_.StopRequested(); };
  try {
    while (id <= settings.to) {
      const std::optional<Seen> servo = WaitForServo(AssignAsk::Connect, id);
      if (!servo) break;
      const std::optional<AssignDecision> decision = Decide(*servo);
      // A stop asked for while the servo was being found: no write is begun.
      if (ended_ || Stopping()) break;
      if (!decision) {
        if (Pause(AssignAsk::Connect, id)) break;
        continue;
      }
      if (decision->step != AssignStep::Write) {
        const bool gone = decision->step == AssignStep::AlreadyDone
                              ? WaitUntilGone(*servo, AssignAsk::AlreadyDone, servo->id)
                              : WaitUntilUnanswered(decision->servo);
        if (!gone) break;
        continue;
      }
      const int speed = settings.speedIndex.value_or(servo->speed);
      const bool writes = !(servo->id == id && servo->speed == speed);
      const Given given = Give(*servo, id, speed);
      if (given == Given::Ended) break;
      if (person_.StopRequested()) {
        if (given == Given::Done) ++id;
        outcome_.stoppedAfterWrite = writes;
        End(AssignOutcome::End::Interrupted);
        break;
      }
      if (given == Given::Failed) {
        // The same ID is offered again, to this servo once it is reconnected or to another.
        if (!WaitUntilGone(std::nullopt, AssignAsk::Reconnect, id)) break;
        continue;
      }
      history_.done.push_back({id, speed});
      history_.maybeThere = Seen{id, speed};
      const int givenId = id++;
      if (id > settings.to) break;  // the last servo need not be taken away first
      if (!WaitUntilGone(Seen{givenId, speed}, AssignAsk::Disconnect, givenId)) break;
    }
  } catch (const std::exception& e) {
    // The sequences catch the serial component's errors themselves; this is the last guard,
    // so that the summary still tells which servos were done.
    OperationResult failed;
    failed.error = e.what();
    EndWithFailure(FailureOf(failed));
  }
  host_.stopRequested = nullptr;
  if (!ended_) End(AssignOutcome::End::Done);
  for (int n = id; n <= settings.to; ++n) outcome_.notGiven.push_back(n);
  person_.Clear();
  return outcome_;
}

OperationResult AssignLoop::Read() {
  ReceiveTimeoutScope kept(ops_.Board().Comm(), ops_.Board().Comm().TimeOutReceive());
  return ops_.RunRead();
}

OperationResult AssignLoop::Write(int id, int speed) {
  ReceiveTimeoutScope kept(ops_.Board().Comm(), ops_.Board().Comm().TimeOutReceive());
  // From the ID write on, a stop request waits for the write and its check, and is told so;
  // before it, it ends the write with nothing written.
  host_.writeMayBegin = [this] {
    person_.WriteUnderWay(true);
    if (!person_.StopRequested()) return true;
    person_.WriteUnderWay(false);
    return false;
  };
  const OperationResult written = ops_.RunWrite(id, speed);
  host_.writeMayBegin = nullptr;
  if (!written.ok()) person_.WriteUnderWay(false);
  return written;
}

AssignLoop::Looked AssignLoop::Look() {
  using Kind = Looked::Kind;
  progress_.Show(false);
  const OperationResult r = Read();
  if (r.ok()) {
    return {Kind::Servo, {r.id, r.speedIndex}};
  }
  if (r.status == OperationResult::Status::Stopped) {
    End(AssignOutcome::End::Interrupted);
    return {};
  }
  const FailureOutcome why = FailureOf(r);
  if (why.failure == Failure::NoServo) return {Kind::None};
  // A port that failed ends the run at once. One look is enough to give up on the board too: its
  // search already probes every rate twice, a quick round and then a full one, about two seconds
  // in which a board that restarts as a servo is plugged in comes back. Looking again would
  // double the time a lost board takes to be reported, and a read reports it after one search.
  EndWithFailure(why);
  return {};
}

std::optional<AssignDecision> AssignLoop::Decide(const Seen& servo) {
  AssignDecision decision = DecideAssign(history_, servo, std::nullopt);
  if (decision.step == AssignStep::AddressFirst) {
    const std::optional<bool> answered = Address(decision.servo);
    if (!answered) return std::nullopt;
    decision = DecideAssign(history_, servo, answered);
    if (!*answered) history_.maybeThere.reset();
  }
  if (decision.step == AssignStep::AlreadyDone) history_.maybeThere = decision.servo;
  return decision;
}

std::optional<bool> AssignLoop::Address(const Seen& servo) {
  progress_.Show(false);
  const std::optional<bool> answered = ServoAnswersAt(ops_, servo.id, servo.speed);
  if (!answered && ops_.Board().LineLost()) {
    OperationResult lost;
    lost.lineLost = true;
    EndWithFailure(FailureOf(lost));
  }
  return answered;
}

bool AssignLoop::Stopping() {
  if (person_.StopRequested()) {
    End(AssignOutcome::End::Interrupted);
  } else if (person_.QuitPressed()) {
    End(AssignOutcome::End::Quit);
  }
  return ended_;
}

bool AssignLoop::Pause(AssignAsk ask, int id) {
  if (!person_.Wait(ask, id, kPollMs) && !person_.StopRequested()) return false;
  End(person_.StopRequested() ? AssignOutcome::End::Interrupted : AssignOutcome::End::Quit);
  return true;
}

std::optional<AssignLoop::Seen> AssignLoop::WaitForServo(AssignAsk ask, int id) {
  for (;;) {
    const Looked now = Look();
    if (ended_) return std::nullopt;
    if (now.kind == Looked::Kind::Servo) return now.servo;
    if (Pause(ask, id)) return std::nullopt;
  }
}

// servo: how the servo answers that is to go, or nothing to take the first answer as that (after
// a failed write, what the servo holds is known only by reading it).
bool AssignLoop::WaitUntilGone(std::optional<Seen> servo, AssignAsk ask, int id) {
  for (;;) {
    if (Pause(ask, id)) return false;
    const Looked now = Look();
    if (ended_) return false;
    if (now.kind == Looked::Kind::None) {
      history_.maybeThere.reset();  // a quiet bus: none of the servos done is on it
      return true;
    }
    if (!servo) {
      servo = now.servo;
    } else if (now.servo != *servo) {
      return true;  // another servo took its place at once
    }
  }
}

bool AssignLoop::WaitUntilUnanswered(const Seen& servo) {
  for (;;) {
    if (Pause(AssignAsk::StillThere, servo.id)) return false;
    const std::optional<bool> answered = Address(servo);
    if (ended_) return false;
    if (answered) {
      if (*answered) continue;
      history_.maybeThere.reset();
      return true;
    }
    // The board did not take the address (it may have restarted): a read starts it again, and
    // tells whether it is there at all.
    const Looked now = Look();
    if (ended_) return false;
    if (now.kind == Looked::Kind::None) {
      history_.maybeThere.reset();
      return true;
    }
  }
}

AssignLoop::Given AssignLoop::Give(const Seen& servo, int id, int speed) {
  ServoRecord record;
  record.number = static_cast<int>(outcome_.servos.size()) + 1;
  record.oldId = servo.id;
  record.oldSpeed = servo.speed;
  record.newId = id;
  record.newSpeed = speed;
  if (servo.id == id && servo.speed == speed) {
    record.result = ServoRecord::Result::AlreadySet;
    Report(record);
    return Given::Done;
  }

  person_.Clear();
  progress_.Show(true);
  const OperationResult written = Write(id, speed);
  if (written.status == OperationResult::Status::Stopped) {
    progress_.Show(false);
    End(AssignOutcome::End::Interrupted);  // nothing written
    return Given::Ended;
  }
  // Checked as write --verify checks: the servo must answer with the new ID at the new speed.
  // The check runs to its end, as the servo is written by then.
  host_.stopRequested = nullptr;
  const OperationResult check = written.ok() ? Read() : OperationResult{};
  host_.stopRequested = [this] { return person_.StopRequested(); };
  person_.WriteUnderWay(false);
  progress_.Show(false);
  const std::optional<FailureOutcome> failed =
      written.ok() ? CheckOutcome(check, id, speed, msgs_.language(), DeviceProbe())
                   : FailureOf(written);
  if (failed && PortFailed(failed->failure)) {
    EndWithFailure(*failed);
    return Given::Ended;
  }
  if (failed) {
    record.reason = ReasonKey(failed->failure);
    record.message = failed->message;
    record.left = failed->left;
    // A check that could not be made is the same as write --verify makes of it: written, not
    // checked. Offering its ID again would give a second servo the ID this one most likely has.
    const bool written = failed->failure == Failure::VerifyNotMade;
    record.result = written ? ServoRecord::Result::Unchecked : ServoRecord::Result::Failed;
    Report(record);
    return written ? Given::Done : Given::Failed;
  }
  Report(record);
  return Given::Done;
}

void AssignLoop::Report(const ServoRecord& record) {
  person_.Clear();
  if (record.result != ServoRecord::Result::Failed) outcome_.servos.push_back(record);
  sink_.Servo(record);
}

void AssignLoop::End(AssignOutcome::End end) {
  ended_ = true;
  outcome_.end = end;
  outcome_.status = end == AssignOutcome::End::Interrupted ? kExitInterrupted : kExitOk;
}

void AssignLoop::EndWithFailure(const FailureOutcome& failure) {
  End(AssignOutcome::End::Failed);
  outcome_.status = ExitStatusOf(failure.failure);
  outcome_.reason = ReasonKey(failure.failure);
  outcome_.message = failure.message;
  outcome_.left = failure.left;
}

DeviceGoneProbe AssignLoop::DeviceProbe() {
  return [this] { return DeviceGone(ops_.Board().Comm()); };
}

FailureOutcome AssignLoop::FailureOf(const OperationResult& r) {
  return OperationOutcome(r, msgs_.language(), DeviceProbe());
}

}  // namespace palvek::cli
