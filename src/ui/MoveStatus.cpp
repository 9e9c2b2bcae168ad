#include "ui/MoveStatus.h"

#include "servo/FailureTexts.h"
#include "servo/Failures.h"
#include "ui/UiLanguage.h"

namespace palvek {

namespace {

std::string ForServo(int id, const std::string& what) {
  return "ID " + std::to_string(id) + ": " + what;
}

std::string LineLostText() {
  return FailureSentence(Failure::LineLost, UiLanguage(), ReadNamed::Button);
}

}  // namespace

std::string MoveStatusText(const OperationResult& move, bool lineLost) {
  if (move.ok()) return "ID " + std::to_string(move.id) + " → " + std::to_string(move.position);
  if (lineLost) return ForServo(move.id, LineLostText());
  const Failure failure = MoveFailure(move);
  if (failure == Failure::MoveServoSilent) {
    return Tr(QT_TRANSLATE_NOOP("Palvek", "ID %1: サーボが応答しません"))
        .arg(move.id)
        .toStdString();
  }
  return ForServo(move.id, FailureSentence(failure, UiLanguage(), ReadNamed::Button));
}

std::string MoveErrorText(int id, const std::string& error, bool lineLost) {
  return ForServo(id, lineLost ? LineLostText() : error);
}

}  // namespace palvek
