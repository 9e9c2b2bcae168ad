/*
 * Words the failures of servo operations for the user, in the language asked for. FailureText maps
 * a bare failure code to its text, and FailureMessage and FailureSentence build on it; the other
 * functions serve callers that know more, such as the rates, IDs or speeds involved, and put those
 * into the text. The wording comes from Text, which takes a key, the language and the values to
 * fill in, so the order of the values in each list has to agree with the text behind its key.
 * Nothing here keeps state between calls. Where a text tells the user what to do next, ReadNamed
 * chooses between the button and the command wording.
 */
#include "servo/FailureTexts.h"

#include "servo/SpeedTable.h"
#include "text/ReasonTexts.h"

namespace palvek {

namespace {

// A servo as the texts name it.
std::string IdName(int id) {
  return "ID " + std::to_string(id);
}

// "Check it with a read", as this front end starts one.
std::string CheckWithRead(Language language, ReadNamed read) {
  return Text(
      read == ReadNamed::Button ? ReasonText::CheckWithReadButton : ReasonText::CheckWithRead,
      language);
}

}  // namespace

// Groups the digits in threes with commas, in the same way for every language: 1000000 becomes
// "1,000,000", and a rate below 1000 stays as it is.
std::string GroupedRate(std::uint32_t rate) {
  std::string digits = std::to_string(rate);
  // Works from the right, so an insertion doesn't shift the places still to come: for 1000000 the
  // commas go in at 4, then at 1. Stopping at 0 keeps 115200 from getting a leading comma. The
  // size is made signed before the subtraction, since two digits give -1, which must end the loop
  // rather than wrap round.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// Works from the code alone, so the texts stay general; a caller that holds the details can use
// the more specific functions below. The switch has no default, which lets a compiler warn when a
// new Failure has no case.
std::string FailureText(Failure failure, Language language, ReadNamed read) {
  const bool button = read == ReadNamed::Button;
  switch (failure) {
    case Failure::PortClosed:
      return Text(ReasonText::PortClosed, language);
    case Failure::NoBoard:
      return Text(ReasonText::NoBoard, language);
    case Failure::BoardStartFailed:
      return Text(ReasonText::BoardStartFailed, language);
    case Failure::NoServo:
      return Text(ReasonText::NoServo, language);
    case Failure::BoardStopped:
      return Text(ReasonText::BoardStopped, language);
    case Failure::ServoChanged:
      return Text(ReasonText::ServoChanged, language);
    case Failure::WriteIncomplete:
      // What the servo was left with follows, from how far the write got (ServoLeftText).
      return Text(ReasonText::WriteIncomplete, language);
    case Failure::BusSpeedNotSwitched:
      return Text(ReasonText::BusSpeedNotSwitched, language, {CheckWithRead(language, read)});
    case Failure::VerifyMismatch:
      return Text(ReasonText::VerifyMismatch, language);
    case Failure::VerifyNotMade:
      return Text(ReasonText::VerifyNotMade, language, {CheckWithRead(language, read)});
    case Failure::MoveNotAnswered:
      return Text(button ? ReasonText::MoveNotAnsweredButton : ReasonText::MoveNotAnswered,
                  language);
    case Failure::MoveServoSilent:
      // The code carries neither an ID nor how widely the servo was looked for, so this takes the
      // unnamed servo and the present-speed wording.
      return MoveServoSilentText(-1, false, language);
    case Failure::LineLost:
      return Text(ReasonText::LineLost, language);
    case Failure::LineError:
      return Text(ReasonText::LineError, language);
    case Failure::RateRefused:
      return Text(ReasonText::RateRefused, language, {Text(ReasonText::RatesAdvice, language)});
  }
  // Reached by a value that matches none of the cases; the caller then gets an empty text.
  return {};
}

// Uses the command wording throughout, having no ReadNamed to pass on.
std::string FailureMessage(Failure failure, Language language, const std::string& lastStep) {
  std::string text = FailureText(failure, language, ReadNamed::Command);
  // The search asks at the board's three bus speeds only: a servo set to another is out of its
  // reach, whatever is checked.
  if (failure == Failure::NoServo)
    text = JoinSentences(text, Text(ReasonText::NoServoOtherSpeeds, language), language);
  // Comes last so that the step is added to the finished text, the sentence about other speeds
  // included. An empty lastStep leaves the text as it is.
  if (!lastStep.empty()) text = Text(ReasonText::AtStep, language, {text, lastStep});
  return text;
}

// A made rate of 0 means that the driver refused outright; any other value is the rate it set
// instead. Asked for 1000000 with 921600 made, the text gets "1,000,000" and "921,600". An empty
// adapter name gives the general wording for the driver.
std::string DriverRateText(const RefusedRate& refused, Language language,
                           const std::string& adapter) {
  const std::string driver = adapter.empty()
                                 ? Text(ReasonText::AdapterDriver, language)
                                 : Text(ReasonText::AdapterDriverNamed, language, {adapter});
  const std::string asked = GroupedRate(refused.asked);
  if (refused.made == 0) return Text(ReasonText::DriverRefused, language, {driver, asked});
  return Text(ReasonText::DriverOtherRate, language, {driver, asked, GroupedRate(refused.made)});
}

std::string RateRefusedText(const RefusedRate& refused, Language language,
                            const std::string& adapter) {
  return JoinSentences(DriverRateText(refused, language, adapter),
                       Text(ReasonText::RatesAdvice, language), language);
}

std::string LineErrorText(const std::string& detail, Language language) {
  return Text(ReasonText::LineErrorDetail, language, {detail});
}

// A negative foundId means that no servo answered, and foundSpeed is then ignored. ID 0 counts as
// an answer, so the test must stay "below zero".
std::string VerifyMismatchText(int expectedId, const std::string& expectedSpeed, int foundId,
                               const std::string& foundSpeed, Language language) {
  const std::string expected = std::to_string(expectedId);
  if (foundId < 0) return Text(ReasonText::VerifyNoAnswer, language, {expected, expectedSpeed});
  return Text(ReasonText::VerifyOtherAnswer, language,
              {expected, expectedSpeed, std::to_string(foundId), foundSpeed});
}

std::string VerifyNotMadeText(int id, const std::string& speed, const std::string& why,
                              Language language) {
  // A failure's own text ends its sentence already.
  return Text(ReasonText::VerifyNotMadeBecause, language,
              {std::to_string(id), speed, EndSentence(why, language)});
}

// Any verdict but the two named reads as a missing reply, so a caller should come here with an
// exchange it already knows to have failed.
std::string DisturbedReplyText(Exchange::Verdict verdict, Language language) {
  switch (verdict) {
    case Exchange::Verdict::Short:
      return Text(ReasonText::ReplyCutShort, language);
    case Exchange::Verdict::BadChecksum:
      return Text(ReasonText::ReplyBadChecksum, language);
    default:
      return Text(ReasonText::ReplyMissing, language);
  }
}

// Tells apart a servo that fell silent before the write (answeredId below zero) from one that
// answered with another ID. Both texts end with the advice to write again, which is the third
// value in one list and the fourth in the other.
std::string ServoChangedText(const ServoChange& change, Language language, ReadNamed read) {
  const std::string speed = SpeedName(change.speedIndex);
  const std::string named = std::to_string(change.namedId);
  const std::string again = Text(
      read == ReadNamed::Button ? ReasonText::WriteAgainButton : ReasonText::WriteAgain, language);
  if (change.answeredId < 0)
    return Text(ReasonText::ServoSilentBeforeWrite, language, {speed, named, again});
  return Text(ReasonText::ServoOtherBeforeWrite, language,
              {speed, named, std::to_string(change.answeredId), again});
}

// Chooses the servo's name and the extent of the search independently, then fits the one into the
// other. A negative id gives the unnamed wording, as FailureText needs; ID 0 is named like the
// rest.
std::string MoveServoSilentText(int id, bool everySpeed, Language language) {
  const std::string servo =
      id < 0 ? Text(ReasonText::SilentServoUnnamed, language)
             : Text(ReasonText::SilentServoNamed, language, {std::to_string(id)});
  return Text(everySpeed ? ReasonText::MoveSilentEverySpeed : ReasonText::MoveSilentPresentSpeed,
              language, {servo});
}

// Describes the servo after a write that may have stopped partway, from what was found, what was
// wanted and what is known now. A negative ID or speed index in left.now means unknown, and the
// text then offers both candidates: found 1, wanted 5 and now -1 give "ID 1" and "ID 5" as the two
// possibilities. The found and wanted values are taken as known.
std::string ServoLeftText(const ServoLeft& left, Language language, ReadNamed read) {
  using Written = OperationResult::Written;
  const std::string foundId = IdName(left.found.id);
  const std::string newId = IdName(left.wanted.id);
  const std::string oldSpeed = SpeedName(left.found.speedIndex);
  const std::string newSpeed = SpeedName(left.wanted.speedIndex);
  // The servo's ID, or either of the two it may answer to.
  const std::string nowId = left.now.id >= 0
                                ? IdName(left.now.id)
                                : Text(ReasonText::EitherOf, language, {foundId, newId});
  const std::string nowSpeed = left.now.speedIndex >= 0
                                   ? SpeedName(left.now.speedIndex)
                                   : Text(ReasonText::EitherOf, language, {oldSpeed, newSpeed});
  std::string text;
  switch (left.written) {
    case Written::Nothing:
      // Returns at once, without the advice to finish the write, as there is no half-made change
      // to complete.
      return Text(ReasonText::LeftNothing, language, {foundId, oldSpeed});
    case Written::IdSent:
      // At this stage the ID may be in doubt, hence nowId, while the speed is still the old one.
      text = Text(ReasonText::LeftIdSent, language, {nowId, oldSpeed});
      break;
    case Written::Id:
      text = Text(ReasonText::LeftId, language, {newId, oldSpeed});
      break;
    case Written::RomSent:
      // The reverse of IdSent: the new ID is settled and the speed may be in doubt, hence
      // nowSpeed.
      text = Text(ReasonText::LeftRomSent, language, {newId, nowSpeed});
      break;
    case Written::Rom:
      // Both values are the wanted ones, so nothing is left to finish and no advice is added.
      return Text(ReasonText::LeftRom, language, {newId, newSpeed});
  }
  // However far it got, the same write finds the servo again and does what is left.
  const std::string again =
      read == ReadNamed::Button
          ? Text(ReasonText::FinishWriteButton, language)
          : Text(ReasonText::FinishWrite, language, {std::to_string(left.wanted.id), newSpeed});
  // Reached from the three partial stages. The command wording of the advice carries the wanted ID
  // and speed, not the present ones, so that repeating it aims at the same result.
  return JoinSentences(text, again, language);
}

// Like FailureMessage it starts from FailureText, but it keeps the caller's choice of button or
// command and adds neither the note on other speeds nor a step.
std::string FailureSentence(Failure failure, Language language, ReadNamed read) {
  return SentenceCase(FailureText(failure, language, read));
}

}  // namespace palvek
