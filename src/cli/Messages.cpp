/*
 * Words palvekctl's messages by handing Text a CliText key, the language in language_ and the
 * values to fill in. IDs and positions become decimal strings here, and what the user typed goes
 * through EscapeControls first. The methods print nothing and change no state, so they can be
 * called in any order and the caller decides where the text goes.
 */
#include "cli/Messages.h"

#include <cerrno>
#include <cstring>

#include "ports/OpenFailure.h"
#include "serial/ControlEscapes.h"
#include "text/CliTexts.h"

namespace palvek::cli {

// The first command line starts with one blank and the others with seven, so the commands line up
// when the word put before them takes six columns. A new command or option has to be added to this
// list by hand.
std::string Messages::Usage() const {
  // The command lines are the same in both languages; their first word and the line after them
  // are not.
  const std::string commands =
      " palvekctl ports [--json]\n"
      "       palvekctl read  --port PORT [--speed S] [--json] [--monitor]\n"
      "       palvekctl write --port PORT --id N --speed S [--verify] [--json] [--monitor]\n"
      "       palvekctl move  --port PORT [--id N] [--speed S] POSITION [--json] [--monitor]\n"
      "       palvekctl assign --port PORT --from N [--to M] [--speed S] [--json]\n"
      "       palvekctl forget [--port PORT] [--json]\n"
      "       palvekctl doctor [--port PORT] [--probe] [--json]\n"
      "       palvekctl --help | --version\n";
  return Text(CliText::Usage, language_, {commands});
}

std::string Messages::UsageError(const cli::UsageError& e) const {
  using K = cli::UsageError::Kind;
  // What the user typed goes back to the terminal with its control characters escaped.
  const std::string s = EscapeControls(e.subject);
  // Each kind gets the same single value, the escaped subject, so the cases below differ in
  // nothing but their text.
  const auto text = [&](CliText t) { return Text(t, language_, {s}); };
  switch (e.kind) {
    case K::NoCommand:
      return text(CliText::NoCommand);
    case K::UnknownCommand:
      return text(CliText::UnknownCommand);
    case K::UnknownOption:
      return text(CliText::UnknownOption);
    case K::MissingValue:
      return text(CliText::MissingValue);
    case K::UnexpectedValue:
      return text(CliText::UnexpectedValue);
    case K::Repeated:
      return text(CliText::Repeated);
    case K::NotForCommand:
      return text(CliText::NotForCommand);
    case K::MissingOption:
      return text(CliText::MissingOption);
    case K::MissingPosition:
      return text(CliText::MissingPosition);
    case K::ExtraArgument:
      return text(CliText::ExtraArgument);
    case K::BadId:
      return text(CliText::BadId);
    case K::IdOutOfRange:
      return text(CliText::IdOutOfRange);
    case K::BadSpeed:
      return text(CliText::BadSpeed);
    case K::BadPort:
      return text(CliText::BadPort);
    case K::BadPosition:
      return text(CliText::BadPosition);
    case K::BadLanguage:
      return text(CliText::BadLanguage);
    case K::BadRange:
      return text(CliText::BadRange);
  }
  // No default case above, so that a compiler can warn of a kind without a text. A value outside
  // the enum gives an empty string.
  return {};
}

std::string Messages::TryHelp() const {
  return Text(CliText::TryHelp, language_);
}

// Both names are escaped, since a device path can hold control characters just as typed text can.
std::string Messages::BarePortName(const std::string& given, const std::string& path) const {
  return Text(CliText::BarePortName, language_, {EscapeControls(given), EscapeControls(path)});
}

// error is an errno value, and it must be saved right after the failed write, before another call
// can change errno. EBADF gets a text of its own in the user's language; other values take the
// system's wording from strerror.
std::string Messages::OutputLost(int error) const {
  // EBADF: the descriptor is not open for writing, as standard output started closed is kept.
  const std::string why =
      error == EBADF ? Text(CliText::OutputClosed, language_) : std::string(std::strerror(error));
  return Text(CliText::OutputLost, language_, {why});
}

// alreadySet picks the sentence only; the ID and speed are passed in the same order to both, so
// the two texts must take the same values.
std::string Messages::Written(int id, const std::string& speed, bool alreadySet) const {
  return Text(alreadySet ? CliText::AlreadySet : CliText::Written, language_,
              {std::to_string(id), speed});
}

// An empty speed means that it is not known. A translated phrase then takes its place, so the
// sentence still receives three values.
std::string Messages::Moved(int id, const std::string& speed, int position) const {
  const std::string shownSpeed = !speed.empty() ? speed : Text(CliText::BusSpeedUnknown, language_);
  return Text(CliText::Moved, language_,
              {std::to_string(id), shownSpeed, std::to_string(position)});
}

std::string Messages::PortsUnreadable() const {
  return Text(CliText::PortsUnreadable, language_);
}

// The advice is worded by AccessFixText in the same language and then set into the surrounding
// sentence as its one value.
std::string Messages::PortsNotPermitted(const AccessAdvice& access) const {
  return Text(CliText::PortsNotPermitted, language_, {AccessFixText(access, language_)});
}

std::string Messages::FinishingWrite() const {
  return Text(CliText::FinishingWrite, language_);
}

// Takes the speed as ready text, not as an index, so the caller looks up its name first.
std::string Messages::Checking(int id, const std::string& speed) const {
  return Text(CliText::Checking, language_, {std::to_string(id), speed});
}

std::string Messages::StoppedAfterWrite() const {
  return Text(CliText::StoppedAfterWrite, language_);
}

std::string Messages::StoppingBeforeWrite() const {
  return Text(CliText::StoppingBeforeWrite, language_);
}

std::string Messages::StoppedBeforeWrite() const {
  return Text(CliText::StoppedBeforeWrite, language_);
}

std::string Messages::PuttingBusSpeedBack(int id) const {
  return Text(CliText::PuttingBusSpeedBack, language_, {std::to_string(id)});
}

std::string Messages::MoveStopped(int id) const {
  return Text(CliText::MoveStopped, language_, {std::to_string(id)});
}

std::string Messages::StoppedAfterMove(int id) const {
  return Text(CliText::StoppedAfterMove, language_, {std::to_string(id)});
}

// This and the other assign prompts know nothing of the sequence they belong to: the caller
// chooses which ID to name and when to ask.
std::string Messages::AssignConnect(int id) const {
  return Text(CliText::AssignConnect, language_, {std::to_string(id)});
}

std::string Messages::AssignDisconnect(int id) const {
  return Text(CliText::AssignDisconnect, language_, {std::to_string(id)});
}

std::string Messages::AssignReconnect(int id) const {
  return Text(CliText::AssignReconnect, language_, {std::to_string(id)});
}

std::string Messages::AssignAlreadyDone(int id) const {
  return Text(CliText::AssignAlreadyDone, language_, {std::to_string(id)});
}

std::string Messages::AssignStillThere(int id) const {
  return Text(CliText::AssignStillThere, language_, {std::to_string(id)});
}

std::string Messages::AssignStopping() const {
  return Text(CliText::AssignStopping, language_);
}

std::string Messages::AssignStoppingAfterWrite() const {
  return Text(CliText::AssignStoppingAfterWrite, language_);
}

// The values carry no names and are told apart by position alone: number, old ID, old speed, new
// ID, new speed. Changing the order here would put them in the wrong places without any compile
// error, as all are strings.
std::string Messages::AssignGiven(int number, int oldId, const std::string& oldSpeed, int newId,
                                  const std::string& newSpeed) const {
  return Text(
      CliText::AssignGiven, language_,
      {std::to_string(number), std::to_string(oldId), oldSpeed, std::to_string(newId), newSpeed});
}

std::string Messages::AssignAlreadySet(int number, int id, const std::string& speed) const {
  return Text(CliText::AssignAlreadySet, language_,
              {std::to_string(number), std::to_string(id), speed});
}

// The first four values are in the order AssignGiven uses, but the fifth is the reason instead of
// the new speed.
std::string Messages::AssignNotGiven(int number, int oldId, const std::string& oldSpeed, int newId,
                                     const std::string& why) const {
  return Text(
      CliText::AssignNotGiven, language_,
      {std::to_string(number), std::to_string(oldId), oldSpeed, std::to_string(newId), why});
}

// The order of this list is the order of the columns, so the cells of a row have to be put
// together in the same order: servo, old ID, old speed, new ID, new speed.
std::vector<std::string> Messages::AssignTableTitles() const {
  std::vector<std::string> titles;
  for (const CliText title : {CliText::TitleServo, CliText::TitleOldId, CliText::TitleOldSpeed,
                              CliText::TitleNewId, CliText::TitleNewSpeed})
    titles.push_back(Text(title, language_));
  return titles;
}

// why is set in as given, so the caller supplies it already worded in the user's language.
std::string Messages::AssignUnchecked(int number, const std::string& why) const {
  return Text(CliText::AssignUnchecked, language_, {std::to_string(number), why});
}

// A short mark without number or reason, where AssignUnchecked gives the full sentence with both.
std::string Messages::AssignUncheckedMark() const {
  return Text(CliText::AssignUncheckedMark, language_);
}

std::string Messages::AssignAlreadySetMark() const {
  return Text(CliText::AssignAlreadySetMark, language_);
}

std::string Messages::AssignNoServo() const {
  return Text(CliText::AssignNoServo, language_);
}

// ids comes as finished text: joining several IDs into one list is left to the caller.
std::string Messages::AssignIdsNotGiven(const std::string& ids) const {
  return Text(CliText::AssignIdsNotGiven, language_, {ids});
}

// A range of one has its own sentence: 3 to 3 gives AssignOneGiven with "3", while 1 to 5 gives
// AssignAllGiven with "1" and "5".
std::string Messages::AssignAllGiven(int from, int to) const {
  const std::string first = std::to_string(from);
  if (from == to) return Text(CliText::AssignOneGiven, language_, {first});
  return Text(CliText::AssignAllGiven, language_, {first, std::to_string(to)});
}

}  // namespace palvek::cli
