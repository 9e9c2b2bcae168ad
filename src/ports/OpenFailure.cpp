/*
 * Turns the exception from a failed open into an OpenFailure, then into text. OpenFailureOf sorts
 * the error into a kind and copies the holders and stale locks the opener found; it asks for
 * access advice only when the open was denied. Message, Fix and WindowText then work from those
 * stored fields alone. The two access functions word the same advice for the command line and for
 * the window, the second falling back on the first where the words do not differ.
 */
#include "ports/OpenFailure.h"

#include "serial/CommErrors.h"
#include "text/PortTexts.h"

namespace palvek {

namespace {

// Never gives Refused, which OpenFailureOf sets itself. None, Other and any value outside the enum
// end as Unusable.
OpenFailureKind KindOf(OpenErrorKind kind) {
  switch (kind) {
    case OpenErrorKind::Absent:
      return OpenFailureKind::Absent;
    case OpenErrorKind::LinkLoop:
      return OpenFailureKind::LinkLoop;
    case OpenErrorKind::Busy:
      return OpenFailureKind::Busy;
    case OpenErrorKind::Denied:
      return OpenFailureKind::Denied;
    case OpenErrorKind::OwnTerminal:
      return OpenFailureKind::OwnTerminal;
    case OpenErrorKind::NotSerial:
      return OpenFailureKind::NotSerial;
    case OpenErrorKind::None:
    case OpenErrorKind::Other:
      break;
  }
  return OpenFailureKind::Unusable;
}

// Two items "a" and "b" give "a, b"; an empty list gives "", which BusyText takes to mean that no
// holder is known.
std::string Joined(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

// The stale lock files' sentence; alsoHeld: a program holds the port as well, so removing the
// files would not free it.
std::string StaleLocksText(const std::vector<StaleLock>& locks, bool alsoHeld, Language language,
                           const std::string& port) {
  // Filled in step, so the nth owner belongs to the nth file once both lists are joined.
  std::vector<std::string> files;
  std::vector<std::string> owners;
  for (const StaleLock& lock : locks) {
    files.push_back(lock.path);
    owners.push_back(lock.owner);
  }
  const bool one = locks.size() == 1;
  std::string text = Text(one ? PortText::StaleLock : PortText::StaleLocks, language,
                          {port, Joined(files), Joined(owners)});
  if (!alsoHeld) {
    text += Text(PortText::SentenceGap, language) +
            Text(one ? PortText::RemoveStaleLock : PortText::RemoveStaleLocks, language);
  }
  return text;
}

// Four cases: without stale locks, the holders are named or said to be unknown; with them, the
// lock sentence comes first, and known holders follow in a sentence of their own. Advice to remove
// the files is given only when no holder is known.
std::string BusyText(const OpenFailure& failure, Language language, const std::string& port) {
  const std::string who = Joined(failure.holders);
  if (failure.staleLocks.empty()) {
    return who.empty() ? Text(PortText::BusyByUnknown, language, {port})
                       : Text(PortText::BusyBy, language, {port, who});
  }
  std::string text = StaleLocksText(failure.staleLocks, !who.empty(), language, port);
  if (!who.empty()) {
    text += Text(PortText::SentenceGap, language) +
            Text(PortText::BusyAfterLock, language, {port, who});
  }
  return text;
}

}  // namespace

OpenFailure OpenFailureOf(const std::exception& error, const std::string& devicePath,
                          const AccessLookup& access) {
  // Only ECommError carries a reason; any other exception ends as Unusable with no holders.
  const auto* comm = dynamic_cast<const ECommError*>(&error);
  if (comm == nullptr) return {OpenFailureKind::Unusable, {}};
  // Any failure after the device opened is the port refusing what Open set up.
  if (comm->Failure() != CommFailure::OpenFailed) return {OpenFailureKind::Refused, {}};
  const OpenError& why = comm->OpenFailure();
  // The initializers follow the member order of OpenFailure; access keeps its default until the
  // lookup below, which an empty AccessLookup skips.
  OpenFailure failure{KindOf(why.kind), why.holders, why.staleLocks};
  // Why is already known; the device's mode, owner and group say only what would help.
  if (failure.kind == OpenFailureKind::Denied && access) failure.access = access(devicePath);
  return failure;
}

std::string OpenFailure::Message(Language language, const std::string& port) const {
  switch (kind) {
    case OpenFailureKind::Absent:
      return Text(PortText::Absent, language, {port});
    case OpenFailureKind::LinkLoop:
      return Text(PortText::LinkLoop, language, {port});
    case OpenFailureKind::Busy:
      return BusyText(*this, language, port);
    case OpenFailureKind::Denied:
      return Text(PortText::Denied, language, {port, AccessFixText(access, language)});
    case OpenFailureKind::Refused:
      return Text(PortText::Refused, language, {port});
    case OpenFailureKind::Unusable:
      return Text(PortText::Unusable, language, {port});
    case OpenFailureKind::NotSerial:
      return Text(PortText::NotSerial, language, {port});
    case OpenFailureKind::OwnTerminal:
      return Text(PortText::OwnTerminal, language, {port});
  }
  // Reached only by a value outside the enum, since each case above returns.
  return Text(PortText::Unusable, language, {port});
}

std::string OpenFailure::Fix(Language language) const {
  switch (kind) {
    case OpenFailureKind::Busy:
      return Text(PortText::FixCloseHolders, language);
    case OpenFailureKind::Denied:
      return Text(PortText::FixGiveAccess, language);
    case OpenFailureKind::Absent:
    case OpenFailureKind::LinkLoop:
      return Text(PortText::FixPlugIn, language);
    // Refused, Unusable, NotSerial and OwnTerminal share this step: another port has to be chosen.
    default:
      return Text(PortText::FixChooseAdapterPort, language);
  }
}

// Builds one line per fact. Holders and stale locks are shown whenever their lists are filled,
// without a look at kind, while the access line depends on Denied. One holder and two stale locks
// give five lines: the heading, the holder, two locks and the doctor command.
std::string OpenFailure::WindowText(Language language, const std::string& port) const {
  std::string text = Text(PortText::WindowUnusable, language);
  if (kind == OpenFailureKind::Denied) {
    text += "\n" + Text(PortText::WindowDenied, language, {WindowAccessFixText(access, language)});
  }
  if (!holders.empty()) text += "\n" + Text(PortText::WindowHolders, language, {Joined(holders)});
  for (const StaleLock& lock : staleLocks)
    text += "\n" + Text(PortText::WindowStaleLock, language, {lock.path, lock.owner});
  return text + "\n" + DoctorCommandFor(port);
}

std::string AccessFixText(const AccessAdvice& access, Language language) {
  switch (access.kind) {
    case AccessAdvice::Kind::JoinGroup:
      return Text(PortText::AccessJoinGroup, language, {access.group});
    case AccessAdvice::Kind::LogInAgain:
      return Text(PortText::AccessLogInAgain, language, {access.group});
    case AccessAdvice::Kind::Restricted:
      return Text(PortText::AccessRestricted, language,
                  {access.mode, access.owner, access.group, access.serialGroup});
    case AccessAdvice::Kind::Unknown:
      break;
  }
  // With no group known to name, the text falls back on the usual ones.
  return Text(PortText::AccessUsualGroups, language);
}

std::string WindowAccessFixText(const AccessAdvice& access, Language language) {
  switch (access.kind) {
    case AccessAdvice::Kind::LogInAgain:
      return Text(PortText::WindowAccessLogInAgain, language, {access.group});
    case AccessAdvice::Kind::Unknown:
      return Text(PortText::WindowAccessUsualGroups, language);
    // JoinGroup and Restricted read the same in the window as on the command line.
    default:
      return AccessFixText(access, language);
  }
}

}  // namespace palvek
