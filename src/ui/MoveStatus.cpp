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

MoveStatus MoveStatusText(const OperationResult& move, bool lineLost) {
  if (move.ok())
    return {"ID " + std::to_string(move.id) + " → " + std::to_string(move.position), ""};
  if (lineLost) return {ForServo(move.id, LineLostText()), ""};
  if (MoveFailure(move) == Failure::MoveServoSilent) {
    return {
        Tr(QT_TRANSLATE_NOOP("Palvek", "ID %1: サーボが応答しません")).arg(move.id).toStdString(),
        ""};
  }
  // The bar has room for a few words only: the most common case, a board not yet started by a
  // read, must show its remedy there. The tool tip has the whole of it.
  return {Tr(QT_TRANSLATE_NOOP("Palvek", "ID %1: ボードが応答しません (先に読取)"))
              .arg(move.id)
              .toStdString(),
          ForServo(move.id,
                   FailureSentence(Failure::MoveNotAnswered, UiLanguage(), ReadNamed::Button))};
}

MoveStatus MoveErrorText(int id, const std::string& error, bool lineLost) {
  return {ForServo(id, lineLost ? LineLostText() : error), ""};
}

}  // namespace palvek
