// Why a port will not open and what would let this user open it, in Japanese and in English:
// palvekctl's sentences, its doctor's fix lines and the lines of the desktop program's box. The
// two programs word some of these differently, and each keeps its own words.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/Language.h"

namespace palvek {

enum class PortText {
  // palvekctl: why the port {0} will not open.
  Absent,
  LinkLoop,
  BusyBy,         // {1}: the programs that hold it
  BusyByUnknown,  // no holder could be found
  BusyAfterLock,  // BusyBy after a stale lock's sentence, which it follows as a new sentence
  Denied,         // {1}: AccessJoinGroup, AccessLogInAgain, ... or AccessUsualGroups
  Refused,        // it opened, but refused the line settings
  Unusable,
  NotSerial,
  OwnTerminal,
  StaleLock,         // {1}: the lock file, {2}: the process it names
  StaleLocks,        // {1}: the lock files, {2}: the processes they name
  RemoveStaleLock,   // after StaleLock, when no program holds the port
  RemoveStaleLocks,  // after StaleLocks, likewise
  SentenceGap,       // between two sentences

  // palvekctl: what would let this user open a device.
  AccessJoinGroup,    // {0}: the device's group
  AccessLogInAgain,   // {0}: the device's group, which the user joined after logging in
  AccessRestricted,   // {0}: mode, {1}: owner, {2}: group, {3}: the system's serial group
  AccessUsualGroups,  // the device could not be looked at
  // The desktop program's words where they are not palvekctl's.
  WindowAccessLogInAgain,
  WindowAccessUsualGroups,

  // doctor: the fix under a port that will not open.
  FixCloseHolders,
  FixGiveAccess,
  FixPlugIn,
  FixChooseAdapterPort,

  // The desktop program's box for a port that will not open, one line each.
  WindowUnusable,
  WindowDenied,     // {0}: the access fix
  WindowHolders,    // {0}: the programs that hold it
  WindowStaleLock,  // {0}: the lock file, {1}: the process it names
};

// The text in language, with values in its gaps.
std::string Text(PortText text, Language language,
                 std::initializer_list<std::string_view> values = {});

// The command that looks into the port: the last line of a message about a port that will not
// open or a board that does not answer.
std::string DoctorCommandFor(std::string_view port);

}  // namespace palvek
