#include "servo/ServoOperations.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "board/ScopedFlag.h"
#include "servo/FailureTexts.h"
#include "servo/SpeedTable.h"
#include "text/OutcomeTexts.h"

namespace palvek {

namespace {

const StepLabel kProcessing{StepKind::Processing, ""};
const StepLabel kStepInit{StepKind::InitBoard, ""};
const StepLabel kStepPlaceIdRead{StepKind::PlaceIdRead, ""};
const StepLabel kStepBusSpeed{StepKind::BusSpeed, ""};
const StepLabel kStepClear{StepKind::ClearReply, ""};
const StepLabel kStepSendIdRead{StepKind::SendIdRead, ""};
const StepLabel kStepFetch{StepKind::Fetch, ""};
const StepLabel kStepPlaceNewId{StepKind::PlaceNewId, ""};
const StepLabel kStepSendNewId{StepKind::SendNewId, ""};
const StepLabel kStepPlaceRomRead{StepKind::PlaceRomRead, ""};
const StepLabel kStepSendRomRead{StepKind::SendRomRead, ""};
const StepLabel kStepPlaceRomWrite{StepKind::PlaceRomWrite, ""};
const StepLabel kStepSendRomWrite{StepKind::SendRomWrite, ""};
// The image is 58 bytes of the 63-byte fetch frame: the frame's first two bytes and the first
// two reply-area bytes lead, the checksum trails. What the servo puts in those two reply-area
// bytes is its own business; they are dropped unread.
constexpr std::size_t kReplyDataOffset = 2;
constexpr std::size_t kImageOffset = kReplyDataOffset + 2;
constexpr int kRomFetchCount = servo::kRomAnswerSize;
constexpr int kIdFetchCount = 1;

// Thrown at a step by a stop request, caught by RunSequence alone.
struct StopRequest {};

}  // namespace

OperationTexts ReadTexts(Language language) {
  return {Text(OutcomeText::ReadCaption, language), Text(OutcomeText::ReadOk, language),
          Text(OutcomeText::ReadFailed, language)};
}

OperationTexts WriteTexts(Language language) {
  return {Text(OutcomeText::WriteCaption, language), Text(OutcomeText::WriteOk, language),
          Text(OutcomeText::WriteFailed, language)};
}

ServoOperations::ServoOperations(TCommX& comm, UiThread& ui, MonitorSink& monitor,
                                 ProgressSink& progress, OperationHost& host, LinkObserver* watcher)
    : comm_(comm),
      ui_(ui),
      monitor_(monitor),
      progress_(progress),
      host_(host),
      monitorLines_(monitor),
      watched_(monitorLines_, watcher),
      exchanges_(watched_),
      board_(comm, ui, exchanges_),
      commands_(board_) {}

std::vector<int> SpeedSearchOrder(int knownSpeed) {
  std::vector<int> order;
  if (ValidSpeedIndex(knownSpeed)) order.push_back(knownSpeed);
  for (int speed = 0; speed < kSpeedCount; ++speed)
    if (speed != knownSpeed) order.push_back(speed);
  return order;
}

int ServoOperations::KnownSpeed() const {
  return comm_.IsOpen() && comm_.Opening() == knownOpening_ ? knownSpeed_ : -1;
}

void ServoOperations::ExpectSpeed(int speedIndex) {
  knownOpening_ = comm_.Opening();
  knownSpeed_ = ValidSpeedIndex(speedIndex) ? speedIndex : -1;
}

void ServoOperations::StopPoint() {
  if (stoppable_ && host_.StopRequested()) throw StopRequest{};
}

void ServoOperations::Report(const StepLabel& label) {
  StopPoint();
  progress_.StepProgress(label.Text(progress_.LabelLanguage()));
  // The monitor speaks the front end's language, which may differ from its indicator's.
  step_ = label.Text(Language::Japanese);
  stepLabel_ = label;
  monitor_.AppendLine(label.Text(host_.TextLanguage()));
}

bool ServoOperations::FillReplyArea(std::uint8_t fill, int checkedSpan) {
  if (!commands_.FillBusReply(fill)) return false;
  if (checkedSpan == 0) return true;
  // A board's reply to a memory write does not say whether it stored the bytes. Where the
  // next decision rests on the fill, the span that decision reads is read back: a fetch over a
  // fill that did not take would show whatever the reply area held before.
  Bytes reply;
  const bool stored = board_.MemRead(reply, board::kReplyArea, checkedSpan) &&
                      std::all_of(reply.begin() + kReplyDataOffset, reply.end() - 1,
                                  [fill](std::uint8_t byte) { return byte == fill; });
  if (!stored) monitor_.AppendLine(Text(OutcomeText::FillNotStored, host_.TextLanguage()));
  return stored;
}

ServoOperations::Try ServoOperations::AskId(std::uint8_t fill, std::uint8_t& answer,
                                            bool checkFill) {
  Report(kStepClear);
  if (!FillReplyArea(fill, checkFill ? kIdFetchCount : 0)) return Try::Abort;
  comm_.SetTimeOutReceive(kSlowTimeout);
  Report(kStepSendIdRead);
  if (!board_.SendToServo(servo::kIdCommandSize)) return Try::Missed;
  comm_.SetTimeOutReceive(kNormalTimeout);
  Report(kStepFetch);
  Bytes reply;
  if (!board_.MemRead(reply, board::kReplyArea, kIdFetchCount)) return Try::Missed;
  answer = reply[kReplyDataOffset];
  return Try::Found;
}

ServoOperations::Try ServoOperations::TryIdRead(int speedIndex, int& id) {
  Report(kStepBusSpeed + std::string(SpeedNames[speedIndex]));
  if (!commands_.SetBusSpeed(speedIndex)) return Try::Abort;
  return AskServoId(id);
}

ServoOperations::Try ServoOperations::AskServoId(int& id) {
  std::uint8_t answer = 0;
  const Try first = AskId(servo::kClearFill, answer, false);
  if (first != Try::Found) return first;
  if (answer == servo::kClearFill) {
    // A board that acknowledges the send although no servo answered leaves the fill in place,
    // and the fill reads as ID 31. Asked again over another fill, only a real ID 31 answers
    // with ID 31 again (its other bits may differ); that fill is read back, as the verdict
    // rests on it.
    std::uint8_t again = 0;
    const Try second = AskId(servo::kSecondFill, again, true);
    if (second != Try::Found) return second;
    if ((again & servo::kIdBits) != (answer & servo::kIdBits)) return Try::Missed;
  }
  id = answer & servo::kIdBits;
  return Try::Found;
}

bool ServoOperations::ReadServo(int& id, int& speedIndex) {
  speedIndex = -1;
  id = -1;
  stage_ = OperationResult::Stage::Search;
  Report(kStepPlaceIdRead);
  if (!commands_.PlaceIdRead()) return false;
  for (const int speed : SpeedSearchOrder(KnownSpeed())) {
    int found = -1;
    const Try outcome = TryIdRead(speed, found);
    if (outcome == Try::Abort) return false;
    if (outcome == Try::Missed) continue;
    id = found;
    speedIndex = speed;
    ExpectSpeed(speed);
    return true;
  }
  return false;
}

bool ServoOperations::FetchRomAnswer(Bytes& image) {
  Bytes reply;
  if (!board_.MemRead(reply, board::kReplyArea, kRomFetchCount)) return false;
  image.assign(reply.begin() + kImageOffset, reply.end() - 1);
  return true;
}

bool ServoOperations::FetchRomImage(Bytes& image) {
  Report(kStepFetch);
  return FetchRomAnswer(image);
}

bool ServoOperations::ReadRomImage(Bytes& image, int id) {
  // Whatever the servo leaves unsent keeps the reply area's fill. One fetch cannot tell fill
  // from data, so the image is read twice, over two different fills: only bytes the servo really
  // sent read the same both times. Writing back anything else would corrupt its ROM. Each fill
  // is read back before its send, since a fill that did not take would leave the first answer
  // in place for the second fetch, and the two would agree on anything.
  Bytes overFill;
  Report(kStepPlaceRomRead);
  if (!commands_.PlaceRomRead(id)) return false;
  for (const std::uint8_t fill : {servo::kClearFill, servo::kSecondFill}) {
    Report(kStepClear);
    if (!FillReplyArea(fill, kRomFetchCount)) return false;
    Report(kStepSendRomRead);
    if (!board_.SendToServo(servo::kRomReadSize)) return false;
    if (!FetchRomImage(fill == servo::kClearFill ? image : overFill)) return false;
  }
  if (image != overFill) {
    monitor_.AppendLine(Text(OutcomeText::NoRomImage, host_.TextLanguage()));
    return false;
  }
  return true;
}

bool ServoOperations::WriteServo(int newId, int newSpeedIndex) {
  if (!servo::ValidId(newId) || !ValidSpeedIndex(newSpeedIndex)) return false;
  stage_ = OperationResult::Stage::Write;
  Report(kStepPlaceNewId);
  if (!commands_.PlaceNewId(newId)) return false;
  Report(kStepClear);
  if (!commands_.ClearBusReply()) return false;
  Report(kStepSendNewId);
  using Written = OperationResult::Written;
  if (!SendWrite(servo::kIdCommandSize, Written::IdSent, Written::Id)) return false;
  ui_.Pause(kIdWritePause);
  Bytes image;
  if (!ReadRomImage(image, newId)) return false;
  const std::uint8_t code = RomSpeedCodes[newSpeedIndex];
  image[servo::kRomSpeedHigh] = static_cast<std::uint8_t>(code / 16);
  image[servo::kRomSpeedLow] = static_cast<std::uint8_t>(code % 16);
  Report(kStepPlaceRomWrite);
  if (!commands_.PlaceRomWrite(image, newId)) return false;
  comm_.SetTimeOutReceive(kSlowTimeout);
  Report(kStepSendRomWrite + std::string(SpeedNames[newSpeedIndex]));
  if (!SendWrite(servo::kRomWriteSize, Written::RomSent, Written::Rom)) return false;
  ExpectSpeed(newSpeedIndex);  // the servo listens at its new speed from now on
  comm_.SetTimeOutReceive(kNormalTimeout);
  return true;
}

bool ServoOperations::SendWrite(int count, OperationResult::Written sent,
                                OperationResult::Written taken) {
  if (stoppable_) {
    // The last moment a stop request ends the write with nothing written; from here on it has
    // to wait for the write's end, as a servo with its new ID and its old speed is half set up.
    if (!host_.WriteMayBegin()) throw StopRequest{};
    stoppable_ = false;
  }
  // The frame may have left whatever becomes of the transaction: a reply that does not come,
  // or comes without the acknowledge, does not say that the servo missed the command.
  written_ = sent;
  if (!board_.SendToServo(count)) return false;
  written_ = taken;
  return true;
}

bool ServoOperations::StartBoard() {
  if (!board_.InitBoard()) return false;
  busSpeedBefore_ = board_.BusSpeedBeforeStartUp();
  return true;
}

void ServoOperations::PutBack(int receiveTimeout) {
  // Whatever worked before the stopped operation, a move at the servo's bus speed, works after
  // it. The start-up and the search set the bus speed byte; the servo steps raise the timeout.
  try {
    if (busSpeedBefore_) {
      Bytes speed{*busSpeedBefore_};
      board_.MemWrite(speed, board::kBusSpeedAddress);
    }
    comm_.SetTimeOutReceive(receiveTimeout);
  } catch (const std::exception&) {
    // Only a port that failed under the stop refuses: nothing is left to put back on it.
  }
}

struct ServoOperations::Sequence {
  int startPause;
  int steps;
  OperationTexts (*texts)(Language);
  bool writes;
};

OperationResult ServoOperations::RunSequence(const Sequence& sequence,
                                             const std::function<bool(OperationResult&)>& body) {
  OperationResult result;
  if (sequenceRunning_ || moving_ || board_.Busy()) {
    result.status = OperationResult::Status::Refused;
    return result;
  }
  {
    ScopedFlag running(sequenceRunning_);
    exchanges_.Take();  // what went before belongs to no operation's result
    stage_ = OperationResult::Stage::StartUp;
    step_.clear();
    stepLabel_ = {};
    written_ = OperationResult::Written::Nothing;
    stoppable_ = true;
    busSpeedBefore_.reset();
    const int receiveTimeout = comm_.TimeOutReceive();
    result.portClosed = !comm_.IsOpen();
    monitor_.Clear();
    host_.SetWindowEnabled(false);
    ui_.Pause(sequence.startPause);
    progress_.ShowProgress(sequence.steps, kProcessing.Text(progress_.LabelLanguage()));
    bool ok = false;
    bool stopped = false;
    try {
      Report(kStepInit);
      ok = body(result);
    } catch (const StopRequest&) {
      stopped = true;
      PutBack(receiveTimeout);
    } catch (const ECommError& e) {
      // A refused line speed or timeout must not leave the window disabled and the indicator
      // up; the user gets the component's own words in the closing message.
      ok = false;
      result.error = e.what();
      result.refusedRate = e.RateRefusal();
    } catch (const std::exception& e) {
      ok = false;
      result.error = e.what();
    }
    stoppable_ = false;
    if (stopped) {
      result.status = OperationResult::Status::Stopped;
    } else if (result.status != OperationResult::Status::Cancelled) {
      result.status = ok ? OperationResult::Status::Done : OperationResult::Status::Failed;
    }
    result.stage = stage_;
    result.step = step_;
    result.stepLabel = stepLabel_;
    result.written = written_;
    result.exchanges = exchanges_.Take();
    if (!ok) {
      result.id = -1;
      result.speedIndex = -1;
      result.lineLost = board_.LineLost();
    }
    // The outcome line, and under it in the box what the user needs to know of it.
    const Language language = host_.TextLanguage();
    const OperationTexts texts = sequence.texts(language);
    std::string outcome = ok ? texts.succeeded : texts.failed;
    std::string detail;
    if (result.status == OperationResult::Status::Failed) {
      // The same reason palvekctl gives, in the desktop program's language and with its Read
      // button; a serial error in the component's own words.
      const Failure why = OperationFailure(result);
      if (why == Failure::LineError)
        detail = result.error;
      else if (why == Failure::RateRefused)
        detail = result.error + "\n" + SentenceCase(RateRefusedText(*result.refusedRate, language));
      else if (why == Failure::ServoChanged && result.changed)
        detail = SentenceCase(ServoChangedText(*result.changed, language, ReadNamed::Button));
      else
        detail = FailureSentence(why, language, ReadNamed::Button);
      if (const std::optional<ServoLeft> left = WriteLeft(result))
        detail = JoinSentences(detail, ServoLeftText(*left, language, ReadNamed::Button), language);
    } else if (result.status == OperationResult::Status::Cancelled ||
               (result.status == OperationResult::Status::Stopped && sequence.writes)) {
      outcome = Text(OutcomeText::WriteCancelled, language);
      detail = Text(OutcomeText::NothingWritten, language);
    } else if (result.status == OperationResult::Status::Stopped) {
      outcome = Text(OutcomeText::ReadStopped, language);
    } else if (result.alreadySet) {
      outcome = Text(OutcomeText::WriteNotNeeded, language);
      detail = AlreadySetText(ServoStateText(result.id, result.speedIndex), language);
    } else if (ok && !sequence.writes) {
      // What was found, as a failure carries its reason: the lists show it too, but behind the
      // box.
      detail = ServoStateText(result.id, result.speedIndex);
    }
    progress_.HideProgress();
    monitor_.AppendLine(outcome);
    const std::string text = detail.empty() ? outcome : outcome + "\n" + detail;
    const std::string advice =
        ok || stage_ != OperationResult::Stage::StartUp ? std::string() : host_.NoBoardAdvice();
    host_.ShowMessage(advice.empty() ? text : text + "\n" + advice, texts.caption);
    host_.SetWindowEnabled(true);
  }
  SendPendingMoves();
  return result;
}

OperationResult ServoOperations::RunRead() {
  static const Sequence kRead{kReadStartPause, kReadSteps, ReadTexts, false};
  return RunSequence(kRead, [this](OperationResult& result) {
    if (!StartBoard() || !ReadServo(result.id, result.speedIndex)) return false;
    host_.ShowFound(result.id, result.speedIndex);
    progress_.SetProgress(kReadSteps, "");
    ui_.Pause(kEndPause);
    return true;
  });
}

bool ServoOperations::FinishWrite(int newSpeedIndex) {
  stage_ = OperationResult::Stage::Finish;
  progress_.SetProgress(kWriteSteps, "");
  ui_.Pause(kEndPause);
  if (!commands_.SetBusSpeed(newSpeedIndex) || !commands_.ClearBusReply()) return false;
  // Only so that the monitor shows what the servo left in the reply area; its outcome
  // does not decide the write.
  comm_.SetTimeOutReceive(kSlowTimeout);
  Bytes reply;
  board_.MemRead(reply, board::kReplyArea, kIdFetchCount);
  return true;
}

bool ServoOperations::StillTheServoFound(int foundId, int foundSpeed, OperationResult& result) {
  // A question may stay open for as long as the user likes, and a servo unplugged or swapped
  // meanwhile would take the ID write meant for the one the question named: the ID write reaches
  // whichever servo listens at that speed. The ID read is still in the command area and the
  // board still at the speed the servo was found at.
  stage_ = OperationResult::Stage::Recheck;
  int id = -1;
  const Try again = AskServoId(id);
  if (again == Try::Found && id == foundId) return true;
  result.changed = ServoChange{foundId, foundSpeed, again == Try::Found ? id : -1};
  return false;
}

OperationResult ServoOperations::RunWrite(int newId, int newSpeedIndex) {
  static const Sequence kWrite{kWriteStartPause, kWriteSteps, WriteTexts, true};
  return RunSequence(kWrite, [&](OperationResult& result) {
    int foundId = -1;
    int foundSpeed = -1;
    if (!StartBoard() || !ReadServo(foundId, foundSpeed)) return false;
    result.found = {foundId, foundSpeed};
    result.wanted = {newId, newSpeedIndex};
    result.id = newId;
    result.speedIndex = newSpeedIndex;
    if (foundId == newId && foundSpeed == newSpeedIndex) {
      // A ROM write that changes nothing could only harm the servo: the board already stands
      // at its bus speed, so the write is done as it is.
      result.alreadySet = true;
      progress_.SetProgress(kWriteSteps, "");
      ui_.Pause(kEndPause);
      return true;
    }
    // A servo's ID and speed are what the robot's wiring and firmware rely on: the user sees
    // both states before anything is rewritten.
    if (!host_.ConfirmWrite(foundId, foundSpeed, newId, newSpeedIndex)) {
      result.status = OperationResult::Status::Cancelled;
      return false;
    }
    if (!StillTheServoFound(foundId, foundSpeed, result)) return false;
    return WriteServo(newId, newSpeedIndex) && FinishWrite(newSpeedIndex);
  });
}

bool ServoOperations::SendPosition(const Move& move) {
  const int position = std::clamp(move.position, servo::kMinPosition, servo::kMaxPosition);
  // The send goes out whether or not the placing worked, as the controls have always done: a
  // send of whatever the command area holds is harmless, and the next change sends again.
  const bool placed =
      commands_.PlacePosition(servo::PositionHigh(position), servo::PositionLow(position), move.id);
  const bool sent = board_.SendToServo(servo::kPositionSize);
  return placed && sent;
}

std::optional<OperationResult> ServoOperations::SendPendingMoves() {
  if (sequenceRunning_ || moving_ || board_.Busy() || !pendingMove_) return std::nullopt;
  ScopedFlag moving(moving_);
  exchanges_.Take();
  OperationResult result;
  while (pendingMove_) {
    const Move move = *pendingMove_;
    pendingMove_.reset();
    // Out of step, the placing's reply could be the answer to a send a run before this one made,
    // and the send's reply the placing's.
    const bool sent = board_.ComeInStep() && SendPosition(move);
    result.status = sent ? OperationResult::Status::Done : OperationResult::Status::Failed;
    result.id = move.id;
    result.position = std::clamp(move.position, servo::kMinPosition, servo::kMaxPosition);
  }
  result.exchanges = exchanges_.Take();
  return result;
}

std::optional<OperationResult> ServoOperations::MovePosition(int id, int position) {
  // Requests arriving while the link is busy (through the message pump inside a transaction)
  // replace each other: only the latest position matters to the servo.
  pendingMove_ = Move{id, position};
  return SendPendingMoves();
}

}  // namespace palvek
