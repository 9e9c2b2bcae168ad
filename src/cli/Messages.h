// Every text palvekctl shows a person, in English or Japanese. The monitor lines and step texts
// are the core's own and are passed through unchanged.
#pragma once

#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "ports/PortPermission.h"
#include "servo/FailureTexts.h"
#include "text/Language.h"
#include "text/StepLabels.h"

namespace palvek::cli {

using palvek::Language;  // the core's, so that its reasons come in palvekctl's language

class Messages {
 public:
  explicit Messages(Language language) : language_(language) {}
  Language language() const { return language_; }

  std::string Usage() const;  // the usage lines, ending in a line break
  std::string UsageError(const cli::UsageError& error) const;
  // A bare port name that is no file here, taken as the device path.
  std::string BarePortName(const std::string& given, const std::string& path) const;
  // The line under a usage error, pointing to the usage lines.
  std::string TryHelp() const;

  std::string PortsUnreadable() const;
  // The success lines of write and move. alreadySet: nothing was written, as the servo had
  // the ID and speed; speed "" for a move: the board's bus speed is not known.
  std::string Written(int id, const std::string& speed, bool alreadySet) const;
  std::string Moved(int id, const std::string& speed, int position) const;
  // Standard output refused what the command printed: error is the errno of the failure.
  std::string OutputLost(int error) const;
  // After the port list, when this user may open none of the system's serial ports; access: the
  // advice for one of them.
  std::string PortsNotPermitted(const AccessAdvice& access) const;
  // Shown the moment a stop request arrives during a write, and once the write has ended.
  std::string FinishingWrite() const;
  // write --verify: the check read begins.
  std::string Checking(int id, const std::string& speed) const;
  std::string StoppedAfterWrite() const;
  // Shown the moment a stop request arrives before a write has begun to change the servo, and
  // once the write has ended on it, nothing written.
  std::string StoppingBeforeWrite() const;
  std::string StoppedBeforeWrite() const;
  // move --speed: shown the moment a stop request arrives, and when it ended the search (no
  // servo moved, the bus speed back) or came once the move had ended.
  // id: the servo the move was for.
  std::string PuttingBusSpeedBack(int id) const;
  std::string MoveStopped(int id) const;
  std::string StoppedAfterMove(int id) const;

  // assign: what the person at the board is asked to do, while the run waits for them.
  std::string AssignConnect(int id) const;
  std::string AssignDisconnect(int id) const;  // the servo that now has id
  std::string AssignReconnect(int id) const;   // after a write that failed
  // A servo this run gave id answers again, alone or beside another servo.
  std::string AssignAlreadyDone(int id) const;
  std::string AssignStillThere(int id) const;
  // Shown the moment a stop request arrives: between servos, and while a write is under way.
  std::string AssignStopping() const;
  std::string AssignStoppingAfterWrite() const;
  // One servo done (number counts them from 1), or one that was not given its ID.
  std::string AssignGiven(int number, int oldId, const std::string& oldSpeed, int newId,
                          const std::string& newSpeed) const;
  std::string AssignAlreadySet(int number, int id, const std::string& speed) const;
  std::string AssignNotGiven(int number, int oldId, const std::string& oldSpeed, int newId,
                             const std::string& why) const;
  // Written, but its check read could not be made: why says so.
  std::string AssignUnchecked(int number, const std::string& why) const;
  // The summary: the table's column titles, the mark of a servo left as it was, and what
  // became of the range (ids: "4-9, 12").
  std::vector<std::string> AssignTableTitles() const;
  std::string AssignAlreadySetMark() const;
  std::string AssignUncheckedMark() const;
  std::string AssignNoServo() const;
  std::string AssignIdsNotGiven(const std::string& ids) const;
  std::string AssignAllGiven(int from, int to) const;

 private:
  Language language_;
};

}  // namespace palvek::cli
