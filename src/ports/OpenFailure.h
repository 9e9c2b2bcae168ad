// Why a port will not open, told once from what the serial component's opener learned, with its
// words in both languages and its fix, for the desktop program, palvekctl and its doctor alike.
// Nothing opens the port a second time or asks the system again to find out.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ports/PortPermission.h"
#include "serial/OpenError.h"
#include "text/Language.h"

namespace palvek {

enum class OpenFailureKind {
  Absent,
  LinkLoop,  // the path is a loop of symbolic links
  Busy,
  Denied,
  Refused,  // it opened, but refused the line settings
  Unusable,
  NotSerial,    // it is no serial device: a file, a FIFO, /dev/null, /dev/tty
  OwnTerminal,  // the terminal the program runs in
};

struct OpenFailure {
  OpenFailureKind kind = OpenFailureKind::Unusable;
  std::vector<std::string> holders;        // Busy: "name (pid N)" of programs that hold it
  std::vector<StaleLock> staleLocks = {};  // Busy: lock files that lock it for nobody who uses it
  AccessAdvice access = {};                // Denied: what would let this user open it

  // palvekctl's sentences; port: as the user named it.
  std::string Message(Language language, const std::string& port) const;
  // The step that fixes it, under doctor's open line.
  std::string Fix(Language language) const;
  // The lines of the desktop program's box, ending in the doctor command for port.
  std::string WindowText(Language language, const std::string& port) const;
};

// What would let this user open a device that refused them: for a denied open, from the
// device's mode, owner and group.
using AccessLookup = std::function<AccessAdvice(const std::string& devicePath)>;

// error: what TCommX::Open raised (an ECommError, unless something beneath it failed);
// devicePath: the device it opened, looked at (not opened) when it was denied.
OpenFailure OpenFailureOf(const std::exception& error, const std::string& devicePath,
                          const AccessLookup& access = DeniedAccessAdvice);

// How a user gains permission to open a serial device, in palvekctl's words and in the desktop
// program's.
std::string AccessFixText(const AccessAdvice& access, Language language);
std::string WindowAccessFixText(const AccessAdvice& access, Language language);

}  // namespace palvek
